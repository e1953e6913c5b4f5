#pragma once

#include <string>
#include <string_view>

#include "options/advanced_options.h"

namespace mp3tohtml {

// A link prefix a page can use: starts and ends with "/", and no segment is empty, since an
// address starting "//" names another host.
bool isValidLinkPrefix(std::string_view prefix);

// That rule, as every message that refuses a prefix states it.
inline constexpr std::string_view kLinkPrefixRule = R"(must start and end with "/", without "//")";

// Standard links are asked for, or the page is a modern one, whose links are always standard.
inline bool linksAreStandard(const AdvancedOptions& advanced) {
  return advanced.standardLinks || advanced.style == PageStyle::modern;
}

// One segment of a link address (no "/" of its own is kept): the classic escaping of the page's
// links, or with standard links every byte outside RFC 3986's unreserved set as %XX.
void appendLinkSegment(std::string& out, std::string_view segment, bool standard);

// prefix (valid, see above) with each segment encoded as a name, the "/" kept.
std::string encodeLinkPrefix(std::string_view prefix, bool standard);

}  // namespace mp3tohtml
