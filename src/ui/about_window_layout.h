#pragma once

#include <array>

#include "options/about_texts.h"
#include "ui/layout_row.h"

namespace mp3tohtml {

// The About window's client area: 3885 x 2055 twips.
inline constexpr int kAboutWindowWidth = 3885;
inline constexpr int kAboutWindowHeight = 2055;

inline constexpr std::array kAboutWindowLayout = {
    // name, kind, caption, tooltip, left, top, width, height
    LayoutRow{"Label1", ControlKind::label, kAboutDedication, "", 120, 120, 3735, 495},
    LayoutRow{"Label2", ControlKind::label, "Here", "", 1200, 360, 615, 375},
    LayoutRow{"Label3", ControlKind::label, kAboutCredits, "", 240, 960, 3615, 735},
    LayoutRow{"Text1", ControlKind::textBox, kAboutContact, "", 720, 1680, 2415, 285},
    LayoutRow{"Label4", ControlKind::label, " My Site", "", 0, 1680, 615, 255},
    LayoutRow{"Label5", ControlKind::label, " Close", "", 3360, 1680, 495, 255},
};

}  // namespace mp3tohtml
