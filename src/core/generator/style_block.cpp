#include "generator/style_block.h"

#include <string_view>

#include "generator/page_writer.h"
#include "options/page_options.h"

namespace mp3tohtml {

namespace {

// Six hex digits without "#": browsers take it all the same.
std::string_view linkColourLine(LinkColour colour) {
  switch (colour) {
    case LinkColour::red: return "a:link    { color: FF4444; }";
    case LinkColour::blue: return "a:link    { color: 4444FF; }";
    case LinkColour::black: break;
  }
  return "a:link    { color: 000000; }";
}

// Blue hover is blue and red hover is red, as the captions promise.
std::string_view hoverLine(HoverColour colour) {
  switch (colour) {
    case HoverColour::blue: return "a.three:hover {background: #6666ff}";
    case HoverColour::red: return "a.three:hover {background: #ff6666}";
    case HoverColour::green: break;
  }
  return "a.three:hover {background: #66ff66}";
}

}  // namespace

void writeStyleBlock(PageWriter& page, const PageOptions& options) {
  page.line(R"(<style type="text/css">)");
  page.line(linkColourLine(options.linkColour));
  page.line("a.three:visited {color: #0000ff}");
  page.line(hoverLine(options.hoverColour));
  page.line("</style>");
}

}  // namespace mp3tohtml
