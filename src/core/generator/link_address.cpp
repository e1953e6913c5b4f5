/*
 * Turns names and link prefixes into the address text of a page's links. Both public encoders go
 * through appendLinkSegment, where the standard flag picks percent-encoding or the classic
 * escaping. encodeLinkPrefix relies on isValidLinkPrefix having accepted its input.
 */
#include "generator/link_address.h"

#include <algorithm>
#include <cstdint>

#include "generator/escape_name.h"
#include "text/append_escaped.h"
#include "text/percent_escape.h"

namespace mp3tohtml {

namespace {

// The bytes written as %XX: every byte outside RFC 3986's unreserved set.
constexpr StopBytes kEncoded = [] {
  StopBytes table;
  // Starting from all true also encodes the bytes of non-ASCII characters, one by one.
  table.stops.fill(true);
  for (int c = 'A'; c <= 'Z'; ++c) table.stops[c] = false;
  for (int c = 'a'; c <= 'z'; ++c) table.stops[c] = false;
  for (int c = '0'; c <= '9'; ++c) table.stops[c] = false;
  for (unsigned char c : std::string_view("-._~")) table.stops[c] = false;
  return table;
}();

void appendPercentEncoded(std::string& out, std::string_view segment) {
  appendEscaped(out, segment, kEncoded, [&](std::size_t pos) -> std::size_t {
    appendPercentEscape(out, static_cast<std::uint8_t>(segment[pos]));
    return 1;
  });
}

}  // namespace

bool isValidLinkPrefix(std::string_view prefix) {
  // A lone "/" passes, being both first and last character.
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
  // For "/a b/" with standard links, slash is 4, "a b" gives "/a%20b/", and start 5 ends the loop;
  // "/" skips it.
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
