#include "generator/charset_line.h"

#include "generator/page_writer.h"
#include "options/advanced_options.h"

namespace mp3tohtml {

void writeCharsetLine(PageWriter& page, const AdvancedOptions& advanced) {
  if (advanced.utf8) {
    page.line(R"(<meta charset="utf-8">)");
    return;
  }
  // Percent-escapes of UTF-8 bytes are read right whatever the page's charset, but the names
  // shown are not: a page that says nothing is read in the browser's locale.
  if (advanced.standardLinks) page.line(R"(<meta charset="windows-1252">)");
}

}  // namespace mp3tohtml
