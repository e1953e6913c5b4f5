#include "text/codepage_1252.h"

#include <array>

#include "text/append_escaped.h"
#include "text/decimal.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// The block 0x80-0x9F, the only part of the code page that differs from Latin-1. The five
// undefined codes hold their own value, as the system's decoder gives them.
constexpr std::array<char16_t, 32> kBlock80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The code page byte of cp, or -1 when the code page cannot hold it. The C1 range U+0080-U+009F
// is never held: those bytes stand for other characters.
int windows1252Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp < 0xA0) return -1;
  if (cp < 0x100) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kBlock80.size(); ++i) {
    if (kBlock80[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace

void appendWindows1252(std::string& out, std::string_view utf8) {
  appendEscaped(out, utf8, isNonAscii, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(utf8, pos);
    if (!step.valid) {
      // A name's raw bytes: the browser gets them as they are on disk.
      out.push_back(static_cast<char>(step.value));
      return step.length;
    }
    const int byte = windows1252Byte(step.value);
    if (byte < 0) {
      appendCharacterReference(out, step.value);
    } else {
      out.push_back(static_cast<char>(byte));
    }
    return step.length;
  });
}

std::string encodeWindows1252(std::string_view utf8) {
  std::string out;
  appendWindows1252(out, utf8);
  return out;
}

void appendDecodedWindows1252(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  appendEscaped(out, text, isNonAscii, [&](std::size_t pos) -> std::size_t {
    const std::uint8_t byte = bytes[pos];
    appendUtf8(out, byte < 0xA0 ? char32_t{kBlock80[byte - 0x80]} : char32_t{byte});
    return 1;
  });
}

std::string decodeWindows1252(std::span<const std::uint8_t> bytes) {
  std::string out;
  appendDecodedWindows1252(out, bytes);
  return out;
}

}  // namespace mp3tohtml
