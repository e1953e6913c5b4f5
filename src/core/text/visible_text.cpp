#include "text/visible_text.h"

#include <cstdint>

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

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decodeUtf8At(text, pos);
    const std::string_view bytes = text.substr(pos, step.length);
    if (step.valid && !isControlCharacter(step.value)) {
      out.append(bytes);
    } else {
      appendHexBytes(out, bytes);
    }
    pos += step.length;
  }
  return out;
}

}  // namespace mp3tohtml
