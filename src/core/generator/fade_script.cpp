#include "generator/fade_script.h"

#include "generator/page_writer.h"
#include "generator/template_line.h"

namespace mp3tohtml {

void writeFadeScript(PageWriter& page) {
  for (std::size_t i = 0; i < kFadeScript.size(); ++i) {
    if (i >= kFadeFirstArithmeticLine && i <= kFadeLastArithmeticLine) {
      page.line(kFadeScript[i]);
    } else {
      spam(page, kFadeScript[i]);
    }
  }
}

}  // namespace mp3tohtml
