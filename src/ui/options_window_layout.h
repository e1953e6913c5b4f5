/*
 * Describes the options window as data: each row gives a control's name, kind, texts, place in
 * twips and starting state, and OptionsWindow hands the whole table to buildControls(). The names
 * tie it to the rest of the code, since the window later finds its widgets by name, so a name
 * changed here must change in the control tables as well. Rows that name a frame come after the
 * row of that frame; keep that order when adding some. The checked states are only a starting
 * look, because showOptions() then applies the options to the controls in its tables.
 */
#pragma once

#include <array>

#include "ui/layout_row.h"

namespace mp3tohtml {

// The options window's client area: 4800 x 4335 twips. Controls of a frame are placed in it.
inline constexpr int kOptionsWindowWidth = 4800;
// Equals the lowest edge in the table: Check13 starts at 3720 and is 615 high, and 3720 + 615 =
// 4335. The window has a fixed size, so a control placed lower needs a larger value here. At 96
// dots per inch the client area is 4800 / 15 = 320 by 4335 / 15 = 289 pixels. Rows with a frame
// count from that frame's corner: Option9 at 120, 240 in Frame4, itself at 120, 2160, lies at 240,
// 2400 in the window.
inline constexpr int kOptionsWindowHeight = 4335;

// Used by the Check13 row, whose box of 2535 x 615 twips is 169 x 41 pixels at 96 dots per inch,
// too narrow for this text on one line, hence its kWordWrap. The symbol is spelled out as a word,
// and a literal one should not be put in its place without care: Qt reads a single '&' in a
// button's text as the mark of a shortcut key. The view points at a string literal, which lasts
// for the whole run, so the row can refer to it without owning a copy.
inline constexpr std::string_view kCheck13Caption =
    "Ignore files starting with underscore ( _ ) or ampersand    ( the \"And\" symbol )";

// clang-format off
inline constexpr std::array kOptionsWindowLayout = {
    // name, kind, caption, tooltip, left, top, width, height, state, frame
    LayoutRow{"Check1", ControlKind::checkBox, "JavaScript Enabled on HTML", "Enable or disable all javascript operations", 120, 0, 2895, 255, kChecked},
    LayoutRow{"Check2", ControlKind::checkBox, "Page fade in", "Page Fades In", 360, 240, 1575, 255},
    LayoutRow{"Check3", ControlKind::checkBox, "Page fade out", "Page Fades Out", 360, 480, 1455, 255, kChecked},
    LayoutRow{"Check11", ControlKind::checkBox, "Additional Info (Buggy)", "ID3 tag info", 360, 720, 1935, 255},
    LayoutRow{"Check14", ControlKind::checkBox, "Include bitrate with MP3s", "Add the bitrate after the link in parenthesis. (Slows down directory parsing)", 120, 960, 2175, 255},
    LayoutRow{"Option1", ControlKind::optionButton, "Green Table Key", "Table header color green", 120, 1200, 1695, 255, kChecked},
    LayoutRow{"Option2", ControlKind::optionButton, "Blue Table Key", "Table header color blue", 120, 1440, 1695, 255},
    LayoutRow{"Check10", ControlKind::checkBox, "Add commas to long filesizes: 1,234", "Commas to long file sizes", 120, 1680, 1935, 495, kChecked | kWordWrap},
    LayoutRow{"Frame4", ControlKind::frame, "", "", 120, 2160, 2175, 495},
    LayoutRow{"Check4", ControlKind::checkBox, "Marquee this text at the:", "Displays marquee text", 120, 2640, 2055, 255},
    LayoutRow{"Text1", ControlKind::textBox, "Welcome to my page!  Please feel free to browse my selection. ;-)", "", 120, 2880, 1935, 285, kDisabled},
    LayoutRow{"Frame1", ControlKind::frame, "", "", 120, 3240, 1335, 615},
    LayoutRow{"Check13", ControlKind::checkBox, kCheck13Caption, "This option ignores partial downloads from various peer-to-peer programs such as winmx.", 120, 3720, 2535, 615, kChecked | kWordWrap},
    LayoutRow{"Check5", ControlKind::checkBox, "Include creation time", "Puts the creation time at the very bottom of the page", 2520, 240, 1935, 255, kChecked},
    LayoutRow{"Check6", ControlKind::checkBox, "CSS Styled links", "CSS styled links", 2520, 480, 1815, 255, kChecked},
    LayoutRow{"Frame2", ControlKind::frame, "", "", 2760, 720, 1695, 735},
    LayoutRow{"Frame3", ControlKind::frame, "", "", 2760, 1440, 1815, 735},
    LayoutRow{"Frame5", ControlKind::frame, "", "", 2280, 2280, 2535, 915},
    LayoutRow{"Command3", ControlKind::button, "Remove", "Remove selected extension", 2280, 3360, 735, 375},
    LayoutRow{"Command2", ControlKind::button, "Add", "Add extension to the right", 3120, 3360, 735, 375},
    LayoutRow{"Text3", ControlKind::textBox, "", "Extension to add", 4080, 3480, 615, 285},
    LayoutRow{"Command1", ControlKind::button, "OK", "Accept the changes", 3360, 3840, 1095, 375},
    LayoutRow{"Option4", ControlKind::optionButton, "Top", "Marquee text at the top", 120, 0, 615, 255, kChecked | kDisabled, "Frame1"},
    LayoutRow{"Option5", ControlKind::optionButton, "Bottom", "Marquee text at the bottom", 120, 240, 855, 255, kDisabled, "Frame1"},
    LayoutRow{"check7", ControlKind::optionButton, "Green Hover", "Mouse makes the link turn green", 120, 0, 1575, 255, kChecked, "Frame2"},
    LayoutRow{"check8", ControlKind::optionButton, "Blue Hover", "Mouse makes the link turn blue", 120, 240, 1455, 255, kPlain, "Frame2"},
    LayoutRow{"check9", ControlKind::optionButton, "Red Hover", "Mouse makes the link turn red", 120, 480, 1455, 255, kPlain, "Frame2"},
    LayoutRow{"Option3", ControlKind::optionButton, "Black Links", "Links are black", 120, 0, 1455, 255, kChecked, "Frame3"},
    LayoutRow{"Option6", ControlKind::optionButton, "Red Links", "Links are red", 120, 240, 1575, 255, kPlain, "Frame3"},
    LayoutRow{"Option7", ControlKind::optionButton, "Blue Links", "Links are blue", 120, 480, 1575, 255, kPlain, "Frame3"},
    LayoutRow{"Option8", ControlKind::optionButton, "Filesize in bytes", "Size shown in bytes", 120, 0, 1575, 255, kChecked, "Frame4"},
    LayoutRow{"Option9", ControlKind::optionButton, "Filesize in KiloBytes", "Size shown in kilo bytes", 120, 240, 1935, 255, kDisabled, "Frame4"},
    LayoutRow{"Check12", ControlKind::checkBox, "Indicate websites by:", "Websites have a single character to their right to signify they are a link or have a certain file extension", 0, 0, 1815, 195, kChecked, "Frame5"},
    LayoutRow{"Text2", ControlKind::textBox, "@", "Character to the left of the link with and extion selected below", 1800, 0, 255, 285, kPlain, "Frame5"},
    LayoutRow{"List1", ControlKind::listBox, "", "Selected file extensions", 0, 240, 1695, 645, kPlain, "Frame5"},
    LayoutRow{"Option10", ControlKind::optionButton, "Black", "Character is black", 1800, 360, 735, 255, kPlain, "Frame5"},
    LayoutRow{"Option11", ControlKind::optionButton, "Red", "Character is red", 1800, 600, 735, 255, kChecked, "Frame5"},
    line("Line1", 3480, 3360, 3480, 3120),
    line("Line2", 2640, 3360, 2640, 3120),
    line("Line3", 3840, 3600, 4080, 3600),
};
// clang-format on

}  // namespace mp3tohtml
