#include "text/shown_text.h"

#include "text/append_escaped.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// Every bidirectional formatting character starts with one of these two bytes in UTF-8.
constexpr auto mayStartBidiControl = [](unsigned char byte) { return byte == 0xE2 || byte == 0xD8; };

}  // namespace

void appendShownText(std::string& out, std::string_view text) {
  appendEscaped(out, text, mayStartBidiControl, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(text, pos);
    if (step.valid && isBidiControl(step.value)) {
      appendUtf8(out, U'\uFFFD');
    } else {
      out.append(text, pos, step.length);
    }
    return step.length;
  });
}

std::string shownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendShownText(out, text);
  return out;
}

}  // namespace mp3tohtml
