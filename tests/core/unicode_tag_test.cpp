/*
 * Checks how the unicodeTag function builds the text fields of a tag from two sources: the raw
 * bytes of an ID3v1 tag and the facts read from the audio stream. The parameterized cases pass no
 * ID3v1 bytes, so the shown title can come from the stream alone. The later tests mix both
 * sources, use ID3v1 alone, and then offer neither.
 */
#include "metadata/unicode_tag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mp3tohtml {
namespace {

using namespace std::string_literals;

// An ID3v1 tag's 128 bytes, its fields padded with NULs.
std::vector<std::uint8_t> id3v1(const std::string& title, const std::string& year = "") {
  // Padding or cutting to the exact width keeps the later fields at their fixed offsets: 3 + 30 +
  // 30 + 30 + 4 + 30 + 1 = 128.
  const auto field = [](std::string text, std::size_t width) {
    text.resize(width, '\0');
    return text;
  };
  const std::string bytes =
      "TAG" + field(title, 30) + field("Band", 30) + field("", 30) + field(year, 4) + field("Note", 30) + '\xFF';
  return {bytes.begin(), bytes.end()};
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct FieldCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class UnicodeTagFieldTest : public ::testing::TestWithParam<FieldCase> {};

// The stream's title, shown as it is but for what no box may show, cut to 30 code points.
TEST_P(UnicodeTagFieldTest, ShowsTheStreamsField) {
  AudioFacts audio;
  audio.hasTextTag = true;
  audio.title = GetParam().text;
  const Id3v1Tag tag = unicodeTag({}, &audio);
  EXPECT_TRUE(tag.hasTag);
  EXPECT_EQ(tag.songTitle, GetParam().shown);
}

// Lengths count code points: three é and 27 x make 30, though they take 33 bytes. CR and LF each
// become one blank. In the last case the cut leaves 29 letters and a blank, which is then trimmed.
INSTANTIATE_TEST_SUITE_P(
    Titles, UnicodeTagFieldTest,
    ::testing::Values(FieldCase{"LettersBeyondAscii", "Café Björk Привет 日本", "Café Björk Привет 日本"},
                      FieldCase{"QuotesApostrophesAndAsterisks", R"(Don't say "hi" * ~)", R"(Don't say "hi" * ~)"},
                      FieldCase{"CutToThirtyCodePoints", std::string(20, 'a') + std::string(20, 'e') + "\u00e9",
                                std::string(20, 'a') + std::string(10, 'e')},
                      FieldCase{"CutCountsCodePoints", "\u00e9\u00e9\u00e9" + std::string(40, 'x'),
                                "\u00e9\u00e9\u00e9" + std::string(27, 'x')},
                      FieldCase{"TabsAndLineBreaksAreBlanks", "Tab\there\r\nnow", "Tab here  now"},
                      FieldCase{"ControlsDropped", "a\x01\x7F\u0081b"s + '\0', "ab"},
                      FieldCase{"BidiAsReplacement", "evil\u202Egpj", "evil\uFFFDgpj"},
                      FieldCase{"IllFormedAsReplacement", "caf\xE9", "caf\uFFFD"},
                      FieldCase{"BlanksAtTheCutTrimmed", std::string(29, 'a') + "  b", std::string(29, 'a')}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// With accurate details the stream's field stands before the ID3v1 one, field by field.
TEST(UnicodeTagTest, TheStreamsFieldWhenPresentElseTheId3v1Field) {
  // Only the title is set here, so artist, year and comment must fall back to the ID3v1 bytes.
  AudioFacts audio;
  audio.hasTextTag = true;
  audio.title = "New Title";
  const Id3v1Tag tag = unicodeTag(id3v1("Old Title", "1990"), &audio);
  EXPECT_TRUE(tag.hasTag);
  EXPECT_EQ(tag.songTitle, "New Title");
  EXPECT_EQ(tag.artist, "Band");
  EXPECT_EQ(tag.year, "1990");
  EXPECT_EQ(tag.comment, "Note");
}

TEST(UnicodeTagTest, Id3v1AloneIsWindows1252WithoutTheClassicCleaning) {
  const Id3v1Tag tag = unicodeTag(id3v1("Caf\xE9 \x93It's\x94 \x80", "19*9"), nullptr);
  EXPECT_TRUE(tag.hasTag);
  EXPECT_EQ(tag.tagId, "TAG");
  EXPECT_EQ(tag.songTitle, "Caf\u00e9 \u201cIt's\u201d \u20ac");
  EXPECT_EQ(tag.year, "19*9");
}

TEST(UnicodeTagTest, NoTagWithoutEither) {
  EXPECT_FALSE(unicodeTag({}, nullptr).hasTag);
  AudioFacts streamOnly;
  streamOnly.bitrateKbps = 128;
  // As long as a tag, but without the leading "TAG".
  const std::vector<std::uint8_t> noTag(128, 'x');
  EXPECT_FALSE(unicodeTag(noTag, &streamOnly).hasTag);
}

}  // namespace
}  // namespace mp3tohtml
