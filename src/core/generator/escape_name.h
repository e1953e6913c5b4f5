#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// A file name escaped for the link address (without the leading "/"). escapeAmpersand: true for
// the page's links, false for the details panel. Only a fixed table of characters and the unsafe
// ASCII are escaped, on purpose: the classic page's rule; tests/golden pins its bytes.
std::string escapeName(std::string_view name, bool escapeAmpersand);
void appendEscapedName(std::string& out, std::string_view name, bool escapeAmpersand);

}  // namespace mp3tohtml
