#include "generator/html_text.h"

#include <array>
#include <cstdint>

#include "text/decimal.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// A browser shows U+FFFD for a reference to a C1 control or to U+0000; writing it directly
// keeps those references from being read as Windows-1252 characters (&#128; is the euro sign).
constexpr std::string_view kReplacementCharacter = "&#65533;";

constexpr bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

constexpr std::array<bool, 256> kLinkTextStops = [] {
  std::array<bool, 256> stops{};
  for (int b = 0; b < 256; ++b) {
    stops[b] = b >= 0x80 || isControl(static_cast<unsigned char>(b));
  }
  stops['&'] = stops['<'] = stops['>'] = true;
  return stops;
}();

// Text inside a script string inside a double-quoted attribute; non-ASCII passes unchanged but
// for the lead bytes of the bidirectional formatting characters.
constexpr std::array<bool, 256> kPopupStops = [] {
  std::array<bool, 256> stops{};
  for (int b = 0; b < 0x80; ++b) stops[b] = isControl(static_cast<unsigned char>(b));
  stops['&'] = stops['<'] = stops['>'] = stops['\\'] = true;
  stops[0xD8] = stops[0xE2] = true;
  return stops;
}();

// Copies text to out a clean run at a time; at each stop byte, escape(pos) appends what stands
// for it and returns how many bytes it took.
template <typename Escape>
void appendEscaped(std::string& out, std::string_view text, const std::array<bool, 256>& stops, Escape escape) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t clean = pos;
    while (clean < text.size() && !stops[static_cast<unsigned char>(text[clean])]) ++clean;
    out.append(text, pos, clean - pos);
    if (clean == text.size()) return;
    pos = clean + escape(clean);
  }
}

}  // namespace

void appendLinkText(std::string& out, std::string_view name) {
  appendEscaped(out, name, kLinkTextStops, [&](std::size_t pos) -> std::size_t {
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte >= 0x80) {
      const Utf8Step step = decodeUtf8At(name, pos);
      if (step.valid && step.value < 0xA0) {
        out.append(kReplacementCharacter);
      } else {
        // Ill-formed bytes too: the page writer passes them on as the bytes of the name.
        appendShownText(out, name.substr(pos, step.length));
      }
      return step.length;
    }
    switch (byte) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '\0': out.append(kReplacementCharacter); break;
      default: appendCharacterReference(out, byte); break;
    }
    return 1;
  });
}

void appendPopupText(std::string& out, std::string_view field) {
  appendEscaped(out, field, kPopupStops, [&](std::size_t pos) -> std::size_t {
    if (static_cast<unsigned char>(field[pos]) >= 0x80) {
      const std::size_t length = decodeUtf8At(field, pos).length;
      appendShownText(out, field.substr(pos, length));
      return length;
    }
    // The attribute decodes one level of entities, the pop-up's markup the second.
    switch (field[pos]) {
      case '&': out.append("&amp;amp;"); break;
      case '<': out.append("&amp;lt;"); break;
      case '>': out.append("&amp;gt;"); break;
      case '\\': out.append(R"(\\)"); break;
      default: break;  // controls: the box could not show them anyway
    }
    return 1;
  });
}

}  // namespace mp3tohtml
