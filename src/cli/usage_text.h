#pragma once

#include <string_view>

namespace mp3tohtml {

// --help: what the command does and every option with its default.
extern const std::string_view kUsageText;
// --version
extern const std::string_view kVersionText;
// The second line of every usage error.
inline constexpr std::string_view kHelpHint = "Try 'mp3tohtml --help' for more information.";

}  // namespace mp3tohtml
