/*
 * Pins down the UTF-8 helpers at the edges of the encoding: decoding one step at an offset,
 * counting and slicing by code points, finding a space, and encoding. Decoding is strict, and an
 * ill-formed byte is a step of its own, one byte long. The counting and slicing tests rely on that
 * same rule, so broken text still has a definite length.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace mp3tohtml {
namespace {

using namespace std::string_literals;

// The first step of text, written as "U+00E9/2" or, for an ill-formed byte, "bad C3".
std::string firstStep(std::string_view text) {
  const Utf8Step step = decodeUtf8At(text, 0);
  char buffer[32];
  if (!step.valid) {
    // A length of one lets a caller resume at the very next byte; the value then holds the raw
    // byte, not a code point.
    EXPECT_EQ(step.length, 1);
    std::snprintf(buffer, sizeof buffer, "bad %02X", static_cast<unsigned>(step.value));
  } else {
    std::snprintf(buffer, sizeof buffer, "U+%04X/%u", static_cast<unsigned>(step.value),
                  static_cast<unsigned>(step.length));
  }
  return buffer;
}

std::string utf8Of(char32_t cp) {
  std::string out;
  appendUtf8(out, cp);
  return out;
}

// Takes the first and last code point of each encoded length, and both neighbours of the surrogate
// range, U+D7FF and U+E000.
TEST(Utf8Test, WellFormed) {
  EXPECT_EQ(firstStep("A"), "U+0041/1");
  // The s suffix keeps the NUL as a character; a plain literal would convert to an empty view.
  EXPECT_EQ(firstStep("\0"s), "U+0000/1");
  EXPECT_EQ(firstStep("\x7F"), "U+007F/1");
  EXPECT_EQ(firstStep("\xC2\x80"), "U+0080/2");
  EXPECT_EQ(firstStep("é!"), "U+00E9/2");
  EXPECT_EQ(firstStep("\xDF\xBF"), "U+07FF/2");
  EXPECT_EQ(firstStep("\xE0\xA0\x80"), "U+0800/3");
  EXPECT_EQ(firstStep("€"), "U+20AC/3");
  EXPECT_EQ(firstStep("\xED\x9F\xBF"), "U+D7FF/3");
  EXPECT_EQ(firstStep("\xEE\x80\x80"), "U+E000/3");
  EXPECT_EQ(firstStep("\xEF\xBF\xBF"), "U+FFFF/3");
  EXPECT_EQ(firstStep("\xF0\x90\x80\x80"), "U+10000/4");
  EXPECT_EQ(firstStep("🎵"), "U+1F3B5/4");
  EXPECT_EQ(firstStep("\xF4\x8F\xBF\xBF"), "U+10FFFF/4");
}

// Each sequence spells a value that fits in fewer bytes: C0 80 would be U+0000, E0 9F BF U+07FF
// and F0 8F BF BF U+FFFF.
TEST(Utf8Test, Overlong) {
  EXPECT_EQ(firstStep("\xC0\x80"), "bad C0");
  EXPECT_EQ(firstStep("\xC1\xBF"), "bad C1");
  EXPECT_EQ(firstStep("\xE0\x9F\xBF"), "bad E0");
  EXPECT_EQ(firstStep("\xF0\x8F\xBF\xBF"), "bad F0");
}

// The two ends of the surrogate range, U+D800 and U+DFFF.
TEST(Utf8Test, Surrogate) {
  EXPECT_EQ(firstStep("\xED\xA0\x80"), "bad ED");
  EXPECT_EQ(firstStep("\xED\xBF\xBF"), "bad ED");
}

// F4 90 80 80 would be U+110000, one past the last code point, so the second byte decides; F5 and
// above can't lead at all.
TEST(Utf8Test, BeyondU10FFFF) {
  EXPECT_EQ(firstStep("\xF4\x90\x80\x80"), "bad F4");
  EXPECT_EQ(firstStep("\xF5\x80\x80\x80"), "bad F5");
  EXPECT_EQ(firstStep("\xF8\x88\x80\x80\x80"), "bad F8");
  EXPECT_EQ(firstStep("\xFF"), "bad FF");
}

// The literals are split because "A" is a hex digit and would otherwise join the escape before it.
TEST(Utf8Test, Truncated) {
  EXPECT_EQ(firstStep("\xC3"), "bad C3");
  EXPECT_EQ(firstStep("\xE2\x82"), "bad E2");
  EXPECT_EQ(firstStep("\xF0\x9F\x8E"), "bad F0");
  // Cut short by a character that is not a continuation.
  EXPECT_EQ(firstStep("\xC3"
                      "A"),
            "bad C3");
  EXPECT_EQ(firstStep("\xE2\x82"
                      "A"),
            "bad E2");
}

TEST(Utf8Test, StrayContinuation) {
  EXPECT_EQ(firstStep("\x80"), "bad 80");
  EXPECT_EQ(firstStep("\xBF\xBF"), "bad BF");
}

TEST(Utf8Test, StepsInsideText) {
  // By offset: a at 0, a stray C3 at 1, é at 2 and 3, E2 at 4, 82 at 5. The bad C3 must not
  // swallow the é after it.
  const std::string_view text = "a\xC3é\xE2\x82";
  EXPECT_EQ(decodeUtf8At(text, 1).valid, false);
  EXPECT_EQ(decodeUtf8At(text, 2).value, U'é');
  EXPECT_EQ(decodeUtf8At(text, 4).valid, false);  // truncated by the end of the text
  EXPECT_EQ(decodeUtf8At(text, 5).value, 0x82u);
}

TEST(Utf8Test, CountCodePoints) {
  EXPECT_EQ(countCodePoints(""), 0u);
  EXPECT_EQ(countCodePoints("abc"), 3u);
  EXPECT_EQ(countCodePoints("Café🎵"), 5u);
  EXPECT_EQ(countCodePoints("a\xC3\xE2\x82"
                            "b"),
            5u);  // each ill-formed byte counts once
}

// Positions start at 1. In the last case C, a, f and é come first, so the space is the fifth
// character, though the sixth byte.
TEST(Utf8Test, FirstSpacePosition) {
  EXPECT_EQ(firstSpacePosition(""), std::nullopt);
  EXPECT_EQ(firstSpacePosition("NoSpace"), std::nullopt);
  EXPECT_EQ(firstSpacePosition(" lead"), 1u);
  EXPECT_EQ(firstSpacePosition("Caf\xC3\xA9 Ol\xC3\xA9 x"), 5u);  // counted in characters, the first space only
}

// Asking for more code points than the text has gives no value, while asking for zero gives an
// empty view, even of empty text.
TEST(Utf8Test, LastCodePoints) {
  EXPECT_EQ(lastCodePoints("song.mp3", 3), "mp3");
  EXPECT_EQ(lastCodePoints("page.html", 5), ".html");
  EXPECT_EQ(lastCodePoints("abc", 3), "abc");
  EXPECT_EQ(lastCodePoints("ab", 3), std::nullopt);
  EXPECT_EQ(lastCodePoints("", 1), std::nullopt);
  EXPECT_EQ(lastCodePoints("", 0), "");
  EXPECT_EQ(lastCodePoints("x", 0), "");
  EXPECT_EQ(lastCodePoints("x.é", 1), "é");
  EXPECT_EQ(lastCodePoints("x.mpé", 3), "mpé");
  EXPECT_EQ(lastCodePoints("a🎵", 1), "🎵");
  // Four bytes, but two code points.
  EXPECT_EQ(lastCodePoints("éé", 3), std::nullopt);
  EXPECT_EQ(lastCodePoints("ab\xC3", 1), "\xC3");
  // The units are a, E2, 82 and b, so the last two begin in the middle of the truncated sequence.
  EXPECT_EQ(lastCodePoints("a\xE2\x82"
                           "b",
                           2),
            "\x82"
            "b");
}

// Both sides of each change of length: 0x7FF takes two bytes and 0x800 three, 0xFFFF three and
// 0x10000 four.
TEST(Utf8Test, AppendUtf8) {
  EXPECT_EQ(utf8Of(U'A'), "A");
  EXPECT_EQ(utf8Of(0x80), "\xC2\x80");
  EXPECT_EQ(utf8Of(0x7FF), "\xDF\xBF");
  EXPECT_EQ(utf8Of(0x800), "\xE0\xA0\x80");
  EXPECT_EQ(utf8Of(0xFFFF), "\xEF\xBF\xBF");
  EXPECT_EQ(utf8Of(0x10000), "\xF0\x90\x80\x80");
  EXPECT_EQ(utf8Of(0x10FFFF), "\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace mp3tohtml
