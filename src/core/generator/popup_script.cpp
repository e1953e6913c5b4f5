#include "generator/popup_script.h"

#include "generator/template_line.h"

namespace mp3tohtml {

void writePopupScript(PageWriter& page) {
  for (const std::string_view line : kPopupScript) spam(page, line);
}

}  // namespace mp3tohtml
