/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions. Decoding is compared
 * with iconv byte by byte and the result is encoded back to the same byte. Encoding turns
 * characters outside the code page into decimal references such as &#256; and leaves bytes that
 * are not valid UTF-8 as they are. The append variants must add to the string they are given
 * without clearing it.
 */
#include "text/codepage_1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mp3tohtml {
namespace {

using namespace std::string_literals;

// The byte values to which Windows-1252 assigns no character. They are left out of the comparison
// with iconv and have a test of their own.
constexpr std::array<std::uint8_t, 5> kUndefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool isUndefined(std::uint8_t byte) {
  for (std::uint8_t u : kUndefined) {
    if (u == byte) return true;
  }
  return false;
}

std::string decodeByte(std::uint8_t byte) {
  const std::array<std::uint8_t, 1> bytes{byte};
  return decodeWindows1252(bytes);
}

// The C library's own table, as an independent reading of the code page.
std::string iconvDecodeByte(std::uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  // iconv_open reports failure as -1 cast to the handle type, not as null. The text returned here
  // equals no decoded character, so a missing converter fails the test visibly instead of passing
  // it.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  char in = static_cast<char>(byte);
  std::array<char, 8> out{};
  char* inPtr = &in;
  char* outPtr = out.data();
  std::size_t inLeft = 1;
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // Closed before the result is looked at, so the descriptor is released on the error path too.
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return "<undefined>";
  return std::string(out.data(), outPtr);
}

TEST(Codepage1252Test, EveryPrintableCharacterRoundTrips) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0x20; b <= 0xFF; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (byte == 0x7F || isUndefined(byte)) continue;
    const std::string utf8 = decodeByte(byte);
    EXPECT_EQ(utf8, iconvDecodeByte(byte)) << "byte " << b;
    EXPECT_EQ(encodeWindows1252(utf8), std::string(1, static_cast<char>(byte))) << "byte " << b;
  }
}

TEST(Codepage1252Test, UndefinedCodesDecodeToTheirOwnValueAndEncodeAsReferences) {
  EXPECT_EQ(decodeByte(0x81), "\u0081");
  EXPECT_EQ(decodeByte(0x8D), "\u008D");
  EXPECT_EQ(decodeByte(0x8F), "\u008F");
  EXPECT_EQ(decodeByte(0x90), "\u0090");
  EXPECT_EQ(decodeByte(0x9D), "\u009D");
  for (std::uint8_t byte : kUndefined) {
    // The number is the code point in decimal: 0x81 decodes to U+0081, which encodes as &#129; and
    // not as the byte it came from.
    EXPECT_EQ(encodeWindows1252(decodeByte(byte)), "&#" + std::to_string(byte) + ";");
  }
}

TEST(Codepage1252Test, Encode) {
  EXPECT_EQ(encodeWindows1252(""), "");
  EXPECT_EQ(encodeWindows1252("index.html\t<B>\r\n"), "index.html\t<B>\r\n");
  // The expected literal is split because a hex escape takes in all hex digits that follow: "\x80"
  // joined to "5" would be read as \x805.
  EXPECT_EQ(encodeWindows1252("Café €5 – Ž"),
            "Caf\xE9 \x80"
            "5 \x96 \x8E");
  EXPECT_EQ(encodeWindows1252("\u00A0\u00FF\u0178"), "\xA0\xFF\x9F");
  // Not in the code page.
  EXPECT_EQ(encodeWindows1252("song 🎵.mp3"), "song &#127925;.mp3");
  EXPECT_EQ(encodeWindows1252("\u0080\u009F"), "&#128;&#159;");
  EXPECT_EQ(encodeWindows1252("\u0100\u20AD\uFFFD"), "&#256;&#8365;&#65533;");
  EXPECT_EQ(encodeWindows1252("\U0010FFFF"), "&#1114111;");
  // Long clean runs around a non-ASCII character at every offset of a word.
  EXPECT_EQ(encodeWindows1252("0123456é89abcdefghij"),
            "0123456\xE9"
            "89abcdefghij");
  EXPECT_EQ(encodeWindows1252("01234567é9abcdefghij"),
            "01234567\xE9"
            "9abcdefghij");
  EXPECT_EQ(encodeWindows1252("0123456789abcdefghi€"), "0123456789abcdefghi\x80");
}

TEST(Codepage1252Test, IllFormedBytesPassThrough) {
  EXPECT_EQ(encodeWindows1252("\xFF"), "\xFF");
  EXPECT_EQ(encodeWindows1252("a\xE9"
                              "b"),
            "a\xE9"
            "b");
  EXPECT_EQ(encodeWindows1252("\xC0\xAF"), "\xC0\xAF");          // overlong "/"
  EXPECT_EQ(encodeWindows1252("\xED\xA0\x80"), "\xED\xA0\x80");  // surrogate
  EXPECT_EQ(encodeWindows1252("x\xE2\x82"), "x\xE2\x82");        // truncated
  // Stray bytes do not stop the conversion: the é after them still becomes the single byte E9.
  EXPECT_EQ(encodeWindows1252("\x80\xBF"
                              "é"),
            "\x80\xBF\xE9");  // stray continuations
}

TEST(Codepage1252Test, Decode) {
  const std::vector<std::uint8_t> bytes = {'T', 'a', 'g', ' ', 0xE9, 0x80, 0x99, 0x00, 0x7F};
  // The s suffix keeps the length of the literal; as a plain C string the expected text would end
  // at the zero byte.
  EXPECT_EQ(decodeWindows1252(bytes), "Tag é€™\0\x7F"s);
  EXPECT_EQ(decodeWindows1252({}), "");

  std::string out = "kept ";
  const std::array<std::uint8_t, 2> more = {0xC0, 0xFF};
  appendDecodedWindows1252(out, more);
  EXPECT_EQ(out, "kept Àÿ");
}

TEST(Codepage1252Test, AppendKeepsWhatIsThere) {
  std::string out = "<TD>";
  appendWindows1252(out, "ß");
  appendWindows1252(out, "</TD>");
  EXPECT_EQ(out, "<TD>\xDF</TD>");
}

}  // namespace
}  // namespace mp3tohtml
