#include "generator/escape_name.h"

#include <array>
#include <cstdint>

#include "text/append_escaped.h"
#include "text/percent_escape.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

struct EscapeEntry {
  char32_t character;
  std::uint8_t code;  // the Windows-1252 code that gives the escape's digits
};

// The escape table in its fixed order; a space becomes "+" and "&" only in the page form.
// clang-format off
constexpr std::array<EscapeEntry, 18> kEscapeTable = {{
    {U'-', 0x2D},
    {U'+', 0x2B},
    {U'^', 0x5E},
    {U'\u00A7', 0xA7},
    {U'\u00AE', 0xAE},
    {U'\u00C0', 0xC0},
    {U'\u017D', 0x8E},
    {U'\u00BA', 0xBA},
    {U'\u00C1', 0xC1},
    {U'\u00C2', 0xC2},
    {U'\u00BE', 0xBE},
    {U'\u00DF', 0xDF},
    {U'\u00B7', 0xB7},
    {U'&', 0x26},
    {U'\u00C5', 0xC5},
    {U'\u00AA', 0xAA},
    {U' ', 0x20},
    {U'\u00E9', 0xE9},
}};
// clang-format on

// ASCII that a link address cannot carry raw either: quotes and angle brackets end the
// attribute or the tag, "%" "#" "?" "\" change what the browser asks for, controls are invisible.
constexpr std::string_view kUnsafeAscii = "\"<>%#?\\\x7F";

enum class AsciiClass : std::uint8_t { kClean, kPercent, kPlus, kAmpersand };

constexpr std::array<AsciiClass, 128> kAsciiClasses = [] {
  std::array<AsciiClass, 128> classes{};
  for (char32_t c = 0; c < 0x20; ++c) classes[c] = AsciiClass::kPercent;
  for (char c : kUnsafeAscii) classes[static_cast<unsigned char>(c)] = AsciiClass::kPercent;
  for (const EscapeEntry& entry : kEscapeTable) {
    if (entry.character < 0x80) classes[entry.character] = AsciiClass::kPercent;
  }
  classes[' '] = AsciiClass::kPlus;
  classes['&'] = AsciiClass::kAmpersand;
  return classes;
}();

// Bytes that end a clean run: escaping ASCII, and every non-ASCII byte (decoded one by one).
constexpr StopBytes stopsFor(bool escapeAmpersand) {
  StopBytes table;
  for (std::size_t b = 0; b < table.stops.size(); ++b) {
    const AsciiClass c = b < 0x80 ? kAsciiClasses[b] : AsciiClass::kPercent;
    table.stops[b] = c != AsciiClass::kClean && (c != AsciiClass::kAmpersand || escapeAmpersand);
  }
  return table;
}
constexpr StopBytes kPageStops = stopsFor(true);
constexpr StopBytes kPanelStops = stopsFor(false);

// The escape code of a non-ASCII character of the table, or 0 when it is copied as it is.
std::uint8_t tableCode(char32_t cp) {
  for (const EscapeEntry& entry : kEscapeTable) {
    if (entry.character == cp) return entry.code;
  }
  return 0;
}

}  // namespace

void appendEscapedName(std::string& out, std::string_view name, bool escapeAmpersand) {
  appendEscaped(out, name, escapeAmpersand ? kPageStops : kPanelStops, [&](std::size_t pos) -> std::size_t {
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte < 0x80) {
      // Only escaping ASCII stops the clean run.
      if (kAsciiClasses[byte] == AsciiClass::kPlus) {
        out.push_back('+');
      } else {
        appendPercentEscape(out, byte);
      }
      return 1;
    }

    const Utf8Step step = decodeUtf8At(name, pos);
    if (!step.valid) {
      appendPercentEscape(out, byte);
    } else if (step.value < 0xA0) {
      // C1 controls: their UTF-8 bytes, since a code page escape would name another character.
      appendPercentEscape(out, byte);
      appendPercentEscape(out, static_cast<unsigned char>(name[pos + 1]));
    } else if (const std::uint8_t code = tableCode(step.value); code != 0) {
      appendPercentEscape(out, code);
    } else {
      out.append(name, pos, step.length);
    }
    return step.length;
  });
}

std::string escapeName(std::string_view name, bool escapeAmpersand) {
  std::string out;
  appendEscapedName(out, name, escapeAmpersand);
  return out;
}

}  // namespace mp3tohtml
