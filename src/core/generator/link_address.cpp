#include "generator/link_address.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "generator/escape_name.h"
#include "text/percent_escape.h"

namespace mp3tohtml {

namespace {

constexpr std::array<bool, 256> kUnreserved = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (unsigned char c : std::string_view("-._~")) table[c] = true;
  return table;
}();

void appendPercentEncoded(std::string& out, std::string_view segment) {
  for (const char c : segment) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (kUnreserved[byte]) {
      out.push_back(c);
      continue;
    }
    appendPercentEscape(out, byte);
  }
}

}  // namespace

bool isValidLinkPrefix(std::string_view prefix) {
  if (prefix.empty() || prefix.front() != '/' || prefix.back() != '/') return false;
  return prefix.find("//") == std::string_view::npos;
}

void appendLinkSegment(std::string& out, std::string_view segment, bool standard) {
  if (standard) {
    appendPercentEncoded(out, segment);
  } else {
    appendEscapedName(out, segment, true);
  }
}

std::string encodeLinkPrefix(std::string_view prefix, bool standard) {
  std::string out = "/";
  std::size_t start = 1;
  while (start < prefix.size()) {
    // A last segment without its "/" still ends here, instead of the search wrapping round.
    const std::size_t slash = std::min(prefix.find('/', start), prefix.size());
    appendLinkSegment(out, prefix.substr(start, slash - start), standard);
    out.push_back('/');
    start = slash + 1;
  }
  return out;
}

}  // namespace mp3tohtml
