#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// text as a terminal shows it and does nothing else with it: each control character (C0, DEL,
// C1) and each byte of ill-formed UTF-8 as "\xHH", so a name cannot break a line, move the
// cursor or retitle the window; each bidirectional formatting character as "\u202E" and the like,
// so it cannot reorder the line either, and the line and paragraph separators as "\u2028" and
// "\u2029".
std::string visibleText(std::string_view text);

}  // namespace mp3tohtml
