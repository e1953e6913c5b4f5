/*
 * Builds the page's opening tags, each as one whole page line.
 */
#include "generator/start_line.h"

#include <string>

#include "generator/page_writer.h"
#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

void writeStartLine(PageWriter& page, const PageTexts& texts) {
  if (texts.title.empty()) {
    page.line("<HTML>");
    return;
  }
  // User texts go in unchanged: they may carry markup of their own.
  page.line("<HTML><HEAD><TITLE>" + texts.title + "</TITLE>");
}

void writeBodyLine(PageWriter& page, const PageOptions& options) {
  std::string line = "<BODY";
  // Both handlers call the script function fade(), so neither goes in without JavaScript. With
  // only fadeIn on, the tag carries onLoad alone, and with neither it is a bare BODY.
  if (options.javascriptEnabled && options.fadeOut) line += " onUnload=\"fade(255, 255, 255, 0, 0, 0, 64)\"";
  if (options.javascriptEnabled && options.fadeIn) line += " onLoad=\"fade(0, 0, 0, 255, 255, 255, 64)\"";
  line += ">";
  page.line(line);
}

}  // namespace mp3tohtml
