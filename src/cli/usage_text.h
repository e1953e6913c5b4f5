#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// --help: what the command does and every option of the table with its default.
std::string usageText();
// The second line of every usage error.
inline constexpr std::string_view kHelpHint = "Try 'mp3tohtml --help' for more information.";

}  // namespace mp3tohtml
