/*
 * Converts facts read from an audio stream into the ID3v1 tag structure and checks each field's
 * text. One suite sends single titles through the cleaning, cutting and padding rules; the last
 * test covers the other fields and the tag flag. Widths count characters, so expected values with
 * non-ASCII text can be longer in bytes than the field is wide.
 */
#include "metadata/audio_facts_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tohtml {
namespace {

struct FieldCase {
  const char* name;
  std::string title;
  std::string expected;  // songTitle as the pop-up and the panel get it
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class StreamTagFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(StreamTagFieldTest, CleanedByTheId3v1RulesButKeepingUnicode) {
  AudioFacts facts;
  facts.hasTextTag = true;
  facts.title = GetParam().title;
  EXPECT_EQ(tagFromAudioFacts(facts).songTitle, GetParam().expected);
}

// The caller passes the character count because size() counts bytes: "Привет 日本" has 9 characters
// in 19 bytes and needs 21 spaces. More than 30 would wrap the subtraction.
std::string pad(const std::string& text, std::size_t characters) { return text + std::string(30 - characters, ' '); }

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The two blanking cases lose the whole field: one for an apostrophe, the other because its first
// space stands at index 27, past the limit of 26.
INSTANTIATE_TEST_SUITE_P(
    Titles, StreamTagFieldTest,
    ::testing::Values(
        FieldCase{"PaddedToThirty", "Night Train", pad("Night Train", 11)},
        FieldCase{"LongerIsCutToThirty", "A Title Of Forty Characters, Give Or Take", "A Title Of Forty Characters, G"},
        // What cleaning drops takes no place; the cut counts characters, not bytes.
        FieldCase{"CutAfterCleaningInCharacters", std::string(40, '"') + "\n" + repeat("\xC3\xA9", 40),
                  repeat("\xC3\xA9", 30)},
        FieldCase{"UnicodeKeptAndCountedAsCharacters", "Привет 日本", pad("Привет 日本", 9)},
        FieldCase{"AsteriskBecomesASpace", "Star*Dust", pad("Star Dust", 9)},
        FieldCase{"QuotesTildeAndControlsDropped", "Say \"hi\"~\n\t\x7F", pad("Say hi", 6)},
        FieldCase{"C1ControlsAndLineSeparatorsDropped",
                  "a\xC2\x85"
                  "b\xE2\x80\xA8"
                  "c\xE2\x80\xA9",
                  pad("abc", 3)},
        FieldCase{"IllFormedBytesDropped",
                  "a\xFF"
                  "b\xE2\x82",
                  pad("ab", 2)},
        FieldCase{"ApostropheBlanksTheField", "Don't Stop", std::string(30, ' ')},
        FieldCase{"FirstSpaceAt26OrLaterBlanksTheField", "Supercalifragilisticexpiali docious", std::string(30, ' ')},
        FieldCase{"EmptyIsBlank", "", std::string(30, ' ')}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(StreamTagTest, EveryFieldAtItsWidthAndTheFlagFromTheFacts) {
  AudioFacts facts;
  facts.hasTextTag = true;
  facts.artist = "Band";
  facts.album = "Album";
  facts.year = "2024-05-01";
  facts.comment = "Nice";
  const Id3v1Tag tag = tagFromAudioFacts(facts);
  EXPECT_TRUE(tag.hasTag);
  // No title was set, and an empty field still comes out at full width.
  EXPECT_EQ(tag.songTitle, std::string(30, ' '));
  EXPECT_EQ(tag.artist, pad("Band", 4));
  EXPECT_EQ(tag.album, pad("Album", 5));
  // The year is four characters wide, so a full date is cut to its first part.
  EXPECT_EQ(tag.year, "2024");
  EXPECT_EQ(tag.comment, pad("Nice", 4));
  // Without hasTextTag the result reports no tag.
  EXPECT_FALSE(tagFromAudioFacts(AudioFacts{}).hasTag);
}

}  // namespace
}  // namespace mp3tohtml
