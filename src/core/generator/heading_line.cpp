#include "generator/heading_line.h"

#include "generator/page_writer.h"
#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

void writeHeadingLine(PageWriter& page, const PageTexts& texts) {
  if (texts.head.empty()) {
    page.line("<TABLE BORDER=10% PADDING=0%>");
    return;
  }
  page.line("<H1><CENTER>" + texts.head + "</CENTER></H1><P><TABLE BORDER=10% PADDING=0%>");
}

void writeTopMarquee(PageWriter& page, const PageOptions& options) {
  page.line("<P><CENTER><MARQUEE>" + options.marqueeText + "</MARQUEE></CENTER><P>");
}

}  // namespace mp3tohtml
