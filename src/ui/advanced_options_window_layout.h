/*
 * Describes the advanced options window as data: buildControls makes one control of each row, in
 * the order given, and places it by the row's twips. The names are the keys by which
 * control_table.h and the window find the controls again, so a name has to change in both places
 * at once. The states in the last column are only a start, since the window sets checks and
 * enabling from its draft before it is shown.
 */
#pragma once

#include <array>

#include "ui/layout_row.h"

namespace mp3tohtml {

// The advanced options window's client area: 5475 x 2595 twips, on the grid of the other windows;
// the page style's column stands right of the rest, which keeps its place.
inline constexpr int kAdvancedOptionsWindowWidth = 5475;
// The buttons end lowest, at 2100 + 375 = 2475, and a margin of 120 makes 2595; the page style
// column ends at 4080 + 1275 = 5355, and 120 more make the width of 5475. A row reaching further
// needs larger constants, because buildControls never resizes the window to fit its rows.
inline constexpr int kAdvancedOptionsWindowHeight = 2595;

// clang-format off
inline constexpr std::array kAdvancedOptionsWindowLayout = {
    // name, kind, caption, tooltip, left, top, width, height, state
    LayoutRow{"chkStandardLinks", ControlKind::checkBox, "Standard links (RFC 3986, charset declared)", "Percent-encode the link addresses as today's web servers expect, and declare the page's charset", 120, 120, 3735, 255},
    LayoutRow{"lblLinkPrefix", ControlKind::label, "Link prefix:", "", 120, 465, 975, 255},
    LayoutRow{"txtLinkPrefix", ControlKind::textBox, "/", "Where the directory is served, e.g. /music/rock/ (starts and ends with /)", 1200, 420, 2655, 285},
    LayoutRow{"chkUtf8", ControlKind::checkBox, "UTF-8 page", "Write the page in UTF-8 instead of Windows-1252", 120, 780, 3735, 255},
    LayoutRow{"chkAccurateInfo", ControlKind::checkBox, "Accurate audio info (TagLib)", "Bitrate, sampling rate and ID3v2 tags read from the audio stream", 120, 1020, 3735, 255},
    LayoutRow{"chkPlaylist", ControlKind::checkBox, "Playlist (index.m3u and \"Play all\")", "Also write the playlist index.m3u, linked by \"Play all\" above the table", 120, 1260, 3735, 255},
    LayoutRow{"chkRecursive", ControlKind::checkBox, "Recursive (a page in every subdirectory)", "Also write a page in every subdirectory", 120, 1500, 3735, 255},
    LayoutRow{"chkForce", ControlKind::checkBox, "Replace pages not written by this program", "In subdirectories, replace pages of the output name that this program did not write", 360, 1740, 3495, 255, kDisabled},
    LayoutRow{"cmdOk", ControlKind::button, "OK", "Accept the changes", 1545, 2100, 1095, 375},
    LayoutRow{"cmdCancel", ControlKind::button, "Cancel", "Discard the changes", 2760, 2100, 1095, 375},
    LayoutRow{"lblPageStyle", ControlKind::label, "Page style:", "", 4080, 120, 1275, 255},
    LayoutRow{"optClassic", ControlKind::optionButton, "Classic", "The classic page, byte for byte", 4080, 420, 1275, 255, kChecked},
    LayoutRow{"optModern", ControlKind::optionButton, "Modern", "A page with a player, tag columns, sorting and a filter", 4080, 660, 1275, 255},
    LayoutRow{"lblClassicOnly", ControlKind::label, "The Options window's settings change the classic page only.", "", 4080, 1020, 1275, 1035},
};
// clang-format on

}  // namespace mp3tohtml
