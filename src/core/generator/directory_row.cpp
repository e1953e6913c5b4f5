/*
 * Assembles a subdirectory's two row lines with empty number and size cells, so numberAt stays 0;
 * only the name is escaped here.
 */
#include "generator/directory_row.h"

#include "generator/html_text.h"

namespace mp3tohtml {

FileRow buildDirectoryRow(std::string_view name, std::string_view address) {
  FileRow row;
  row.numberLine = "<TR><TD ALIGN=LEFT></TD><TD>";
  std::string& link = row.linkLine;
  link = "<a class=\"three\" HREF=\"";
  link += address;
  link += "\">";
  appendLinkText(link, name);
  link += "/</A> </TD><TD ALIGN=RIGHT></TD></TR>";
  return row;
}

}  // namespace mp3tohtml
