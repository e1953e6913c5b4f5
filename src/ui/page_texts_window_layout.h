#pragma once

#include <array>

#include "ui/layout_row.h"

namespace mp3tohtml {

// The page texts window's client area: 3810 x 1410 twips. The boxes are filled from PageTexts.
inline constexpr int kPageTextsWindowWidth = 3810;
inline constexpr int kPageTextsWindowHeight = 1410;

inline constexpr std::array kPageTextsWindowLayout = {
    // name, kind, caption, tooltip, left, top, width, height
    LayoutRow{"Label1", ControlKind::label, "Title", "", 120, 50, 1215, 255},
    LayoutRow{"Text1", ControlKind::textBox, "", "", 720, 0, 3015, 285},
    LayoutRow{"Label2", ControlKind::label, "Head", "", 120, 360, 855, 255},
    LayoutRow{"Text2", ControlKind::textBox, "", "", 720, 360, 3015, 285},
    LayoutRow{"Label3", ControlKind::label, "Footer", "", 120, 720, 615, 255},
    LayoutRow{"Text3", ControlKind::textBox, "", "", 720, 720, 3015, 285},
    LayoutRow{"Command1", ControlKind::button, "Ok", "", 2760, 1080, 855, 255},
};

}  // namespace mp3tohtml
