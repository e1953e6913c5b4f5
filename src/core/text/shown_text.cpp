#include "text/shown_text.h"

#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// Every bidirectional formatting character starts with one of these two bytes in UTF-8.
constexpr bool mayStartBidiControl(char c) { return c == '\xE2' || c == '\xD8'; }

}  // namespace

void appendShownText(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t clean = pos;
    while (clean < text.size() && !mayStartBidiControl(text[clean])) ++clean;
    out.append(text, pos, clean - pos);
    if (clean == text.size()) return;

    const Utf8Step step = decodeUtf8At(text, clean);
    if (step.valid && isBidiControl(step.value)) {
      appendUtf8(out, U'\uFFFD');
    } else {
      out.append(text, clean, step.length);
    }
    pos = clean + step.length;
  }
}

std::string shownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendShownText(out, text);
  return out;
}

}  // namespace mp3tohtml
