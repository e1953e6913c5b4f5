/*
 * Writes the lines that end a page, each from its own function, so that a layout can choose which
 * to use and in what order.
 */
#include "generator/closing_lines.h"

#include <cstdio>

#include "generator/page_writer.h"
#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

void writeFooterLine(PageWriter& page, const PageTexts& texts) {
  if (texts.foot.empty()) {
    // Only the table is closed here; the body stays open for the lines that may follow.
    page.line("</TABLE>");
    return;
  }
  page.line("</TABLE><P><CENTER>" + texts.foot + "</CENTER></BODY></HTML>");
}

void writeBottomMarquee(PageWriter& page, const PageOptions& options) {
  page.line("<P><MARQUEE>" + options.marqueeText + "</MARQUEE><P>");
}

void writeCreationLine(PageWriter& page, const DateTime& when) {
  page.timeLine("<P><CENTER><TT>Page Created on " + formatDate(when) + " at " + formatTime(when) + "</TT></CENTER><P>");
}

void writeEndLine(PageWriter& page) { page.line("</BODY></HTML>"); }

std::string formatDate(const DateTime& when) {
  // Room for three ints of up to 11 characters each, two separators and the terminating null, 36
  // in all.
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", when.month, when.day, when.year);
  return text;
}

std::string formatTime(const DateTime& when) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.hour, when.minute, when.second);
  return text;
}

}  // namespace mp3tohtml
