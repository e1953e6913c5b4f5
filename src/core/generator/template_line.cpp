/*
 * Converts templates by copying the runs between stars and putting a double quote for each star;
 * spam() leaves that to the page writer.
 */
#include "generator/template_line.h"

#include "generator/page_writer.h"

namespace mp3tohtml {

void spam(PageWriter& page, std::string_view textin) { page.templateLine(textin); }

// Adds to what out already holds. HREF=*x* becomes HREF="x"; a star cannot be escaped.
void appendConvertd(std::string& out, std::string_view textin) {
  std::size_t pos = 0;
  while (pos < textin.size()) {
    const std::size_t star = textin.find('*', pos);
    if (star == std::string_view::npos) {
      out.append(textin, pos);
      return;
    }
    out.append(textin, pos, star - pos);
    out.push_back('"');
    pos = star + 1;
  }
}

std::string convertd(std::string_view textin) {
  std::string out;
  out.reserve(textin.size());
  appendConvertd(out, textin);
  return out;
}

}  // namespace mp3tohtml
