/*
 * Writes the lines that lead into the file table: the optional heading, the optional "Play all"
 * link and the table's start tag, and separately the marquee line.
 */
#include "generator/heading_line.h"

#include <string>

#include "generator/page_writer.h"
#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

namespace {

constexpr std::string_view kTableStart = "<TABLE BORDER=10% PADDING=0%>";

std::string headingOf(const PageTexts& texts) { return "<H1><CENTER>" + texts.head + "</CENTER></H1><P>"; }

}  // namespace

void writeHeadingLine(PageWriter& page, const PageTexts& texts, std::optional<std::string_view> playAll) {
  if (!playAll) {
    // Without a heading the line is the table's start tag alone.
    page.line(texts.head.empty() ? std::string(kTableStart) : headingOf(texts) + std::string(kTableStart));
    return;
  }
  // An empty heading is skipped here, so no blank line precedes the link.
  if (!texts.head.empty()) page.line(headingOf(texts));
  page.line("<P><A HREF=\"" + std::string(*playAll) + "\">Play all</A></P>");
  page.line(kTableStart);
}

void writeTopMarquee(PageWriter& page, const PageOptions& options) {
  page.line("<P><CENTER><MARQUEE>" + options.marqueeText + "</MARQUEE></CENTER><P>");
}

}  // namespace mp3tohtml
