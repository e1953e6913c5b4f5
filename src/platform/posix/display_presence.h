#pragma once

#include <string_view>

namespace mp3tohtml {

// Whether a window could be shown: QT_QPA_PLATFORM (the offscreen runs set it), DISPLAY or
// WAYLAND_DISPLAY is set and not empty.
bool displayPresent();

// What the window program, and the command line asked to start it, say when there is none.
inline constexpr std::string_view kNoDisplayMessage =
    "no display: run mp3tohtml DIRECTORY to write a page; see mp3tohtml --help";

}  // namespace mp3tohtml
