/*
 * Pins which characters are replaced when text is shown, and that nothing else is touched. A sweep
 * over the Unicode code points proves the set from both sides, and a table of short texts adds
 * runs, edges and ill-formed UTF-8. Each table row goes through both the returning and the
 * appending function, so the two cannot drift apart.
 */
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/utf8.h"

namespace mp3tohtml {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string utf8Of(char32_t cp) {
  std::string out;
  appendUtf8(out, cp);
  return out;
}

// Exactly these characters change, each into one U+FFFD; every other code point stays itself.
TEST(ShownTextTest, OnlyTheBidirectionalFormattingCharactersBecomeTheReplacement) {
  const std::set<char32_t> replaced = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                       0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  // Surrogates are left out because well-formed UTF-8 cannot encode them. The letters on both
  // sides show that a replacement consumes no neighbouring byte. ASSERT stops at the first
  // mismatch, where EXPECT could report over a million.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string text = "a" + utf8Of(cp) + "z";
    const std::string expected = replaced.contains(cp) ? "a" + std::string(kFffd) + "z" : text;
    ASSERT_EQ(shownText(text), expected) << std::hex << static_cast<unsigned>(cp);
  }
}

struct ShownCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

// The "<" already in the string must survive, which shows that the second function appends rather
// than overwrites.
TEST_P(ShownTextTest, ShowsTheText) {
  EXPECT_EQ(shownText(GetParam().text), GetParam().shown);
  std::string appended = "<";
  appendShownText(appended, GetParam().text);
  EXPECT_EQ(appended, "<" + GetParam().shown);
}

// A std::string, since a string literal and a string_view cannot be joined with +.
const std::string k = std::string(kFffd);

// The ill-formed rows test how decoding resumes. In E2 E2 80 AE the first byte stays and the
// override after it is still found. F0 82 80 AE spells U+202E in four bytes instead of three,
// which is not valid UTF-8, so it stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    ::testing::Values(ShownCase{"Empty", "", ""}, ShownCase{"Override", "evil\u202Egpj.exe", "evil" + k + "gpj.exe"},
                      ShownCase{"RunOfThem", "\u202E\u2067\u200F", k + k + k},
                      ShownCase{"AtBothEnds", "\u061Cmid\u2069", k + "mid" + k},
                      // Zero-width non-joiner and joiner shape Persian and Indic words; the zero-width space and
                      // the word joiner do not reorder anything.
                      ShownCase{"JoinersKept",
                                "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u0915\u094D\u200D\u0937",
                                "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u0915\u094D\u200D\u0937"},
                      ShownCase{"ArabicAndHebrewThemselvesKept",
                                "\u0639\u0631\u0628\u064A \u05E2\u05D1\u05E8\u05D9\u05EA",
                                "\u0639\u0631\u0628\u064A \u05E2\u05D1\u05E8\u05D9\u05EA"},
                      ShownCase{"EnDashAndQuotesKept", "a\u2013b\u2019c\u201D", "a\u2013b\u2019c\u201D"},
                      // A name's bytes that are no UTF-8 stay bytes: each page and window decodes them its own way.
                      ShownCase{"IllFormedBytesKept", "caf\xE9 \xFF", "caf\xE9 \xFF"},
                      ShownCase{"TruncatedOverrideKept", "x\xE2\x80", "x\xE2\x80"},
                      ShownCase{"LoneLeadBeforeOverride", "\xE2\xE2\x80\xAE", "\xE2" + k},
                      ShownCase{"OverlongOverrideKept", "\xF0\x82\x80\xAE", "\xF0\x82\x80\xAE"},
                      ShownCase{"OverrideBetweenBadBytes", "\xE9\u202E\xE9", "\xE9" + k + "\xE9"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
