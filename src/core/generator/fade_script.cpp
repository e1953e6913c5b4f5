/*
 * Sends the fade script to the page in array order.
 */
#include "generator/fade_script.h"

#include "generator/page_writer.h"

namespace mp3tohtml {

void writeFadeScript(PageWriter& page) {
  for (const std::string_view line : kFadeScript) page.line(line);
}

}  // namespace mp3tohtml
