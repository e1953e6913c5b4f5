#include "generator/html_text.h"

#include "text/append_escaped.h"
#include "text/decimal.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// A browser shows U+FFFD for a reference to a C1 control or to U+0000; writing it directly
// keeps those references from being read as Windows-1252 characters (&#128; is the euro sign).
constexpr std::string_view kReplacementCharacter = "&#65533;";

constexpr bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

constexpr StopBytes kLinkTextStops = [] {
  StopBytes table;
  for (int b = 0; b < 256; ++b) {
    table.stops[b] = b >= 0x80 || isControl(static_cast<unsigned char>(b));
  }
  table.stops['&'] = table.stops['<'] = table.stops['>'] = true;
  return table;
}();

// Text inside a script string inside a double-quoted attribute; non-ASCII passes unchanged but
// for the lead bytes of the bidirectional formatting characters.
constexpr StopBytes kPopupStops = [] {
  StopBytes table;
  for (int b = 0; b < 0x80; ++b) table.stops[b] = isControl(static_cast<unsigned char>(b));
  table.stops['&'] = table.stops['<'] = table.stops['>'] = table.stops['\\'] = true;
  table.stops['"'] = table.stops['\''] = true;
  table.stops[0xD8] = table.stops[0xE2] = true;
  return table;
}();

// Text in an element or a double-quoted attribute: every byte beyond ASCII is looked at, as a
// stray continuation byte must become U+FFFD before a control next to it is dropped.
constexpr StopBytes kModernTextStops = [] {
  StopBytes table;
  for (int b = 0; b < 256; ++b) table.stops[b] = b >= 0x80 || isControl(static_cast<unsigned char>(b));
  table.stops['&'] = table.stops['<'] = table.stops['>'] = table.stops['"'] = true;
  return table;
}();

// The same text inside a JSON string in a script element: nothing in it can end the string, and
// no "<" can end the element.
constexpr StopBytes kJsonTextStops = [] {
  StopBytes table;
  for (int b = 0; b < 256; ++b) table.stops[b] = b >= 0x80 || isControl(static_cast<unsigned char>(b));
  table.stops['"'] = table.stops['\\'] = table.stops['<'] = true;
  return table;
}();

enum class Controls { replaced, dropped };
enum class Holder { markup, json };

// The tabs and line breaks a tag's writer meant as spacing between words.
constexpr bool spacesWords(char32_t c) {
  return (c >= U'\t' && c <= U'\r') || c == 0x85 || isLineOrParagraphSeparator(c);
}

void appendModernText(std::string& out, std::string_view text, Controls controls, Holder holder = Holder::markup) {
  const auto control = [&] {
    if (controls == Controls::replaced) appendUtf8(out, U'\uFFFD');
  };
  const StopBytes& stops = holder == Holder::json ? kJsonTextStops : kModernTextStops;
  appendEscaped(out, text, stops, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(text, pos);
    // What is a character is settled here, each ill-formed byte a U+FFFD of its own: dropping a
    // control between two such bytes must never join them into a character.
    if (!step.valid) {
      appendUtf8(out, U'\uFFFD');
    } else if (controls == Controls::dropped && spacesWords(step.value)) {
      out.push_back(' ');
    } else if (isControlCharacter(step.value)) {
      control();
    } else if (step.value >= 0x80) {
      appendShownText(out, text.substr(pos, step.length));
    } else if (holder == Holder::json) {
      switch (step.value) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        default: out.append("\\u003c"); break;
      }
    } else {
      switch (step.value) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.append("&quot;"); break;
      }
    }
    return step.length;
  });
}

}  // namespace

void appendNameText(std::string& out, std::string_view name) { appendModernText(out, name, Controls::replaced); }

void appendTagText(std::string& out, std::string_view text) { appendModernText(out, text, Controls::dropped); }

void appendJsonNameText(std::string& out, std::string_view name) {
  appendModernText(out, name, Controls::replaced, Holder::json);
}

void appendJsonTagText(std::string& out, std::string_view text) {
  appendModernText(out, text, Controls::dropped, Holder::json);
}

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
      // The string is quoted with apostrophes inside an attribute quoted with double quotes.
      case '"': out.append("&quot;"); break;
      case '\'': out.append(R"(\')"); break;
      default: break;  // controls: the box could not show them anyway
    }
    return 1;
  });
}

}  // namespace mp3tohtml
