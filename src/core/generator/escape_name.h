#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// A file name escaped for the link address (without the leading "/"). escapeAmpersand: true for
// the page's links, false for the details panel.
std::string escapeName(std::string_view name, bool escapeAmpersand);
void appendEscapedName(std::string& out, std::string_view name, bool escapeAmpersand);

}  // namespace mp3tohtml
