/*
 * Sends the pop-up script to the page, one array element a line.
 */
#include "generator/popup_script.h"

#include "generator/page_writer.h"

namespace mp3tohtml {

void writePopupScript(PageWriter& page) {
  for (const std::string_view line : kPopupScript) page.line(line);
}

}  // namespace mp3tohtml
