#include "generator/table_key_row.h"

#include <string>
#include <string_view>

#include "generator/page_writer.h"
#include "options/page_options.h"

namespace mp3tohtml {

void writeTableKeyRow(PageWriter& page, const PageOptions& options) {
  // "&H" notation, kept: browsers still read the digits as the colour.
  const std::string_view colour = options.tableKeyColour == TableKeyColour::blue ? "&H0000FF" : "&H00FF00";
  std::string line = "<TR><TD BGCOLOR=\"";
  line += colour;
  line += "\">Number</TD><TD BGCOLOR=\"";
  line += colour;
  line += "\">Song</TD><TD BGCOLOR=\"";
  line += colour;
  line += "\">Size in bytes</TD></TR>";
  page.line(line);
}

}  // namespace mp3tohtml
