/*
 * Builds the breadcrumb in one pass from the starting page down: level 0 is "Home", level n is
 * trail[n - 1], and the last directory follows the loop unlinked. Names are encoded for addresses
 * and escaped separately for display.
 */
#include "generator/layout/breadcrumb.h"

#include "generator/html_text.h"
#include "generator/link_address.h"

namespace mp3tohtml {

namespace {

constexpr std::string_view kHome = "Home";

}  // namespace

std::string breadcrumbLine(std::span<const std::string> trail, std::string_view linkPrefix,
                           std::string_view outputName) {
  std::string line = R"(<nav aria-label="Breadcrumb"><ol class="crumbs">)";
  std::string above(linkPrefix);  // the address of the level reached so far, with a prefix
  for (std::size_t level = 0; level < trail.size(); ++level) {
    line += R"(<li><a href=")";
    if (linkPrefix.empty()) {
      // For trail {Rock, 80s}, level 0 gives "../../" and level 1 gives "../".
      for (std::size_t up = level; up < trail.size(); ++up) line += "../";
    } else {
      line += above;
      if (level > 0) {
        // The segment goes into both strings, so the next level starts from this directory.
        appendLinkSegment(line, trail[level - 1], true);
        line += '/';
        appendLinkSegment(above, trail[level - 1], true);
        above += '/';
      }
    }
    appendLinkSegment(line, outputName, true);
    line += "\">";
    if (level == 0) {
      line += kHome;
    } else {
      appendNameText(line, trail[level - 1]);
    }
    line += "</a></li>";
  }
  line += R"(<li aria-current="page">)";
  if (trail.empty()) {
    line += kHome;
  } else {
    appendNameText(line, trail.back());
  }
  line += "</li></ol></nav>";
  return line;
}

}  // namespace mp3tohtml
