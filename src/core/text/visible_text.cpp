#include "text/visible_text.h"

#include <cstdint>

#include "text/append_escaped.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

void appendHexBytes(std::string& out, std::string_view bytes) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escape, sizeof escape);
  }
}

// "\u" and the four upper-case hex digits of a code point below U+10000.
void appendCodePointEscape(std::string& out, char32_t cp) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const char escape[6] = {'\\',           'u', kHex[(cp >> 12) & 0x0F], kHex[(cp >> 8) & 0x0F], kHex[(cp >> 4) & 0x0F],
                          kHex[cp & 0x0F]};
  out.append(escape, sizeof escape);
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Every control is ASCII or starts with a byte beyond it, as every bidirectional character does.
  const auto mayNotShow = [](unsigned char byte) { return byte < 0x20 || byte >= 0x7F; };
  appendEscaped(out, text, mayNotShow, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(text, pos);
    const std::string_view bytes = text.substr(pos, step.length);
    if (!step.valid || isControlCharacter(step.value)) {
      appendHexBytes(out, bytes);
    } else if (isBidiControl(step.value) || isLineOrParagraphSeparator(step.value)) {
      appendCodePointEscape(out, step.value);
    } else {
      out.append(bytes);
    }
    return step.length;
  });
  return out;
}

}  // namespace mp3tohtml
