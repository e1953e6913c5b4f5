/*
 * Checks the bytes a page holds after text is written in either encoding. A table of single lines
 * goes through PageWriter twice, once per encoding, and is compared byte for byte, line ending
 * included. A second test skips the writer and feeds generated byte strings straight to
 * appendWellFormedUtf8, with decodeUtf8At judging the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/page_writer.h"
#include "support/generator_fakes.h"
#include "text/utf8.h"

namespace mp3tohtml {
namespace {

using testing::pageBytes;

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr std::string_view kFffd = "\xEF\xBF\xBD";

struct EncodingCase {
  const char* name;
  std::string line;
  std::string utf8;     // the bytes of a UTF-8 page, CR LF included
  std::string classic;  // the bytes of the classic page
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodingCase.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class PageEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PageEncodingTest, WritesTheLineInTheChosenEncoding) {
  const auto line = [&](PageWriter& page) { page.line(GetParam().line); };
  EXPECT_EQ(pageBytes(line, PageEncoding::utf8), GetParam().utf8);
  EXPECT_EQ(pageBytes(line, PageEncoding::windows1252), GetParam().classic);
}

// One replacement for each ill-formed byte, not one for the whole sequence: the surrogate ED A0 80
// gives three.
const std::string k3 = std::string(kFffd) + std::string(kFffd) + std::string(kFffd);

// On the classic page a character that Windows-1252 has becomes its single byte (the euro sign is
// 80), another becomes a decimal reference (E6 97 A5 is U+65E5, so &#26085;), and ill-formed bytes
// pass through as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageEncodingTest,
    ::testing::Values(
        EncodingCase{"Ascii", "<a HREF=\"/x\">", "<a HREF=\"/x\">\r\n", "<a HREF=\"/x\">\r\n"},
        EncodingCase{"Empty", "", "\r\n", "\r\n"},
        EncodingCase{"Latin", "Caf\xC3\xA9", "Caf\xC3\xA9\r\n", "Caf\xE9\r\n"},
        EncodingCase{"EuroSign", "\xE2\x82\xAC", "\xE2\x82\xAC\r\n", "\x80\r\n"},
        EncodingCase{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\r\n", "&#26085;&#26412;\r\n"},
        EncodingCase{"Greek", "\xCE\xB1\xCE\xB2", "\xCE\xB1\xCE\xB2\r\n", "&#945;&#946;\r\n"},
        EncodingCase{"FourBytes", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5\r\n", "&#127925;\r\n"},
        EncodingCase{"StrayByte", "a\xFFz", "a" + std::string(kFffd) + "z\r\n", "a\xFFz\r\n"},
        EncodingCase{"Latin1Byte", "bad\xE9.mp3", "bad" + std::string(kFffd) + ".mp3\r\n", "bad\xE9.mp3\r\n"},
        EncodingCase{"TruncatedAtTheEnd", "a\xE6\x97", "a" + std::string(kFffd) + std::string(kFffd) + "\r\n",
                     "a\xE6\x97\r\n"},
        EncodingCase{"TruncatedBeforeAscii", "\xC3z", std::string(kFffd) + "z\r\n", "\xC3z\r\n"},
        EncodingCase{"Overlong", "\xC0\xAF", std::string(kFffd) + std::string(kFffd) + "\r\n", "\xC0\xAF\r\n"},
        EncodingCase{"Surrogate", "\xED\xA0\x80", k3 + "\r\n", "\xED\xA0\x80\r\n"},
        EncodingCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", k3 + std::string(kFffd) + "\r\n", "\xF4\x90\x80\x80\r\n"},
        EncodingCase{"ValidAfterInvalid", "\xFF\xC3\xA9", std::string(kFffd) + "\xC3\xA9\r\n", "\xFF\xE9\r\n"}));

// Every one- and two-byte input, and every lead byte before each continuation pair: the page
// is well-formed UTF-8, and well-formed input passes unchanged.
TEST(PageEncodingTest, Utf8PageIsAlwaysWellFormed) {
  const auto wellFormed = [](std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      // The loop ends only if a valid step has a length of at least one.
      const Utf8Step step = decodeUtf8At(text, pos);
      if (!step.valid) return false;
      pos += step.length;
    }
    return true;
  };
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
    // Second bytes at the edges of the continuation range and on both sides of 9F/A0, where E0
    // (from A0) and ED (up to 9F) split valid from overlong or surrogate.
    for (int c : {0x80, 0x9F, 0xA0, 0xBF}) {
      inputs.push_back({static_cast<char>(a), static_cast<char>(c), static_cast<char>(0x80)});
      inputs.push_back({static_cast<char>(a), static_cast<char>(c), static_cast<char>(0x80), static_cast<char>(0xBF)});
    }
  }
  for (const std::string& input : inputs) {
    std::string out;
    appendWellFormedUtf8(out, input);
    ASSERT_TRUE(wellFormed(out)) << ::testing::PrintToString(input);
    // Without this, replacing every byte with U+FFFD would also pass the check above.
    if (wellFormed(input)) {
      ASSERT_EQ(out, input);
    }
  }
}

}  // namespace
}  // namespace mp3tohtml
