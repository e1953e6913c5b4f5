/*
 * Describes the main window's client area as constant data: its size, then one row for each
 * control or connector line. MainWindow turns the size into pixels, hands the rows to
 * buildControls and afterwards finds the widgets it needs by name, so a renamed row must be
 * renamed in that lookup too. Several rows share a place on purpose: "displayed" covers "txtpath",
 * the hidden "Check1" lies within "Command7", and "title", "head" and "foot" are hidden in one
 * spot. The array's length is deduced, so adding a row needs no count, but each element must be a
 * LayoutRow.
 */
#pragma once

#include <array>

#include "ui/layout_row.h"

namespace mp3tohtml {

// The main window's client area: 7395 x 2145 twips.
inline constexpr int kMainWindowWidth = 7395;
// The menu bar is not part of this height; MainWindow adds it on top. A twip is 1/1440 inch, so at
// 96 dpi 15 twips make a pixel and the area is 493 x 143 pixels. "File1" ends exactly on the
// bottom edge, 1080 + 1065 = 2145, so a smaller height would cut the list. Lines are given by end
// points in either direction and stored as boxes: "Line4", from (6360, 1560) to (6240, 1560),
// becomes left 6240, top 1560, width 120, height 0.
inline constexpr int kMainWindowHeight = 2145;

// clang-format off
inline constexpr std::array kMainWindowLayout = {
    // name, kind, caption, tooltip, left, top, width, height, state
    LayoutRow{"Label1", ControlKind::label, "File Address", "", 1200, 120, 1575, 255},
    LayoutRow{"Label2", ControlKind::label, "File Name", "", 3600, 120, 1335, 255},
    LayoutRow{"Label3", ControlKind::label, " Size in bytes", "", 6360, 120, 975, 615},
    LayoutRow{"Text11", ControlKind::textBox, "", "Frequency", 4680, 0, 855, 285},
    LayoutRow{"Text10", ControlKind::textBox, "", "Bitrate", 5520, 0, 735, 285},
    LayoutRow{"Text1", ControlKind::textBox, "", "Escape Address (HTML)", 120, 360, 2895, 285},
    LayoutRow{"Text2", ControlKind::textBox, "", "Actual Filename", 3120, 360, 3135, 285},
    LayoutRow{"Text3", ControlKind::textBox, "", "Size in bytes", 6480, 360, 855, 285},
    LayoutRow{"txtpath", ControlKind::textBox, "", "Directory", 120, 720, 2655, 285, kDisabled},
    LayoutRow{"displayed", ControlKind::textBox, "", "", 120, 720, 2655, 285},  // lies over txtpath
    LayoutRow{"Text6", ControlKind::textBox, "", "Song Artist", 3480, 720, 1575, 285},
    LayoutRow{"Text7", ControlKind::textBox, "", "Song Title", 5160, 720, 1575, 285},
    LayoutRow{"Check2", ControlKind::checkBox, "Check2", "ID3 Tag", 6960, 720, 255, 255, kDisabled},
    LayoutRow{"File1", ControlKind::fileList, "", "Directory Selected", 120, 1080, 2655, 1065},
    LayoutRow{"Command7", ControlKind::button, "refresh", "Refresh the selected directory", 3000, 1080, 855, 255},
    LayoutRow{"Check1", ControlKind::checkBox, "Check1", "", 3000, 1080, 255, 255, kHidden},
    LayoutRow{"Text9", ControlKind::textBox, "", "Date Created", 4080, 1080, 495, 285},
    LayoutRow{"Command4", ControlKind::button, "Play/Open File", "Play or Open selected file", 4920, 1080, 1095, 495},
    LayoutRow{"Text8", ControlKind::textBox, "", "Album", 6240, 1080, 1095, 285},
    LayoutRow{"Text5", ControlKind::textBox, "index.html", "Output File Name", 6360, 1440, 975, 285},
    LayoutRow{"searching", ControlKind::checkBox, "Check3", "", 2880, 1680, 135, 195},
    LayoutRow{"Command3", ControlKind::button, "Options", "Set advanced options for the HTML page", 3840, 1680, 855, 375},
    LayoutRow{"Command6", ControlKind::button, "Auto HTML", "Generate HTML file", 4920, 1680, 1215, 375},
    LayoutRow{"Text4", ControlKind::textBox, "", "Index Count", 3240, 1800, 495, 285},
    LayoutRow{"Label4", ControlKind::label, "Index", "", 2785, 1920, 735, 255},
    LayoutRow{"Command8", ControlKind::button, "title", "Change the HTML Title", 6840, 1865, 495, 230},
    LayoutRow{"title", ControlKind::textBox, "", "", 6840, 1920, 1095, 285, kHidden},
    LayoutRow{"head", ControlKind::textBox, "", "", 6840, 1920, 1095, 285, kHidden},
    LayoutRow{"foot", ControlKind::textBox, "", "", 6840, 1920, 1095, 285, kHidden},
    line("Line1", 6120, 1800, 6240, 1800),
    line("Line2", 6240, 1560, 6240, 1800),
    line("Line3", 2760, 1440, 4920, 1440),
    line("Line4", 6360, 1560, 6240, 1560),
    line("Line5", 3240, 600, 3240, 840),
    line("Line6", 6120, 1950, 6840, 1950),
    line("Line7", 3240, 840, 3480, 840),
    line("Line8", 5040, 840, 5160, 840),
    line("Line9", 6120, 960, 6120, 1200),
    line("Line10", 6120, 1200, 6240, 1200),
    line("Line11", 4920, 1920, 4680, 1920),
    line("Line12", 2760, 1560, 4800, 1560),
    line("Line13", 4800, 1800, 4800, 1560),
    line("Line14", 4920, 1800, 4800, 1800),
    line("Line15", 6720, 840, 6960, 840),
    line("Line16", 2760, 1200, 3000, 1200),
    line("Line17", 3960, 960, 3960, 1200),
    line("Line18", 4080, 1200, 3960, 1200),
    line("Line19", 2760, 1920, 3240, 1920),
    line("Line20", 5760, 360, 5760, 240),
    line("Line21", 3120, 480, 3000, 480),
    line("Line22", 6240, 480, 6480, 480),
    line("Line23", 120, 840, 0, 840),
    line("Line24", 0, 1680, 0, 840),
    line("Line25", 120, 1680, 0, 1680),
    line("Line26", 2880, 840, 2880, 600),
    line("Line27", 2760, 840, 2880, 840),
    line("Line28", 5040, 360, 5040, 240),
};
// clang-format on

}  // namespace mp3tohtml
