#include "listing/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listing/letter_fold.h"

namespace mp3tohtml {
namespace {

struct OrderCase {
  const char* a;
  const char* b;  // after a
};

TEST(NaturalOrderTest, NumbersByValueThenLettersWithoutCaseOrAccentsThenRawBytes) {
  constexpr OrderCase kCases[] = {
      {"Track 2.mp3", "Track 10.mp3"},
      {"Track 12.mp3", "Track 1000.mp3"},  // their common "1" is not compared on its own
      {"2", "10"},
      {"a9b", "a10a"},
      {"Track 007.mp3", "Track 7.mp3"},                        // equal numbers: the raw bytes, "0" before "7"
      {"99999999999999999999998", "99999999999999999999999"},  // beyond any integer type
      {"99999999999999999999999", "100000000000000000000000"},
      {"a 1", "a-1"},  // a blank, "-", "." before digits, digits before letters
      {"-x", "0"},
      {"9", "a"},
      {"_x", "a"},                                   // "_" before the letters
      {"a", "B"},                                    // case aside
      {"B", "b"},                                    // ... equal: the raw bytes decide, upper case first
      {"Caf\xC3\xA9 b", "cafe c"},                   // "é" is "e"
      {"Caf\xC3\xA9", "cafe"},                       // ... equal: raw bytes
      {"Cafe\xCC\x81", "caf\xC3\xA9"},               // decomposed as composed: raw bytes, "C" first
      {"\xC3\x85ngstr\xC3\xB6m", "Beyonc\xC3\xA9"},  // "Å" is "a"
      {"\xC3\x9Cn\xC3\xAF", "Zed"},                  // "Ü" is "u"
      {"zz", "\xC3\xA6on"},                          // "æ" keeps its own place, after "z"
      {"\xC4\xB0stanbul", "j"},                      // "İ" is "i"
      {"\xCE\x91\xCE\xB8", "\xCE\xB1\xCE\xB9"},      // Greek: "Αθ" then "αι"
      {"badz", "bad\xFF"},                           // ill-formed bytes after every code point
      {"\xF0\x9F\x8E\xB5", "\xFF"},
      {"ab", "abc"},
      {"", "a"},
  };
  for (const OrderCase& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_TRUE(naturalOrderLess(c.a, c.b));
    EXPECT_FALSE(naturalOrderLess(c.b, c.a));
  }
  EXPECT_FALSE(naturalOrderLess("Track 2", "Track 2"));
}

TEST(NaturalOrderTest, SortsADirectoryAsAPersonReadsIt) {
  std::vector<std::string> names = {"Track 10.mp3", "track 1.mp3", "Track 2.mp3", "\xC3\x89t\xC3\xA9.mp3",
                                    "Etc.mp3",      "_intro.mp3",  "01 Song.mp3", "1 Song.mp3"};
  std::sort(names.begin(), names.end(), naturalOrderLess);
  EXPECT_EQ(names, (std::vector<std::string>{"01 Song.mp3", "1 Song.mp3", "_intro.mp3", "Etc.mp3",
                                             "\xC3\x89t\xC3\xA9.mp3", "track 1.mp3", "Track 2.mp3", "Track 10.mp3"}));
}

TEST(LetterFoldTest, FoldsCaseAndAccentsAndDropsMarks) {
  EXPECT_EQ(foldLetter(U'A'), U'a');
  EXPECT_EQ(foldLetter(U'7'), U'7');
  EXPECT_EQ(foldLetter(U'\u00C9'), U'e');       // É
  EXPECT_EQ(foldLetter(U'\u1EA0'), U'a');       // Ạ
  EXPECT_EQ(foldLetter(U'\u0416'), U'\u0436');  // Cyrillic Ж
  EXPECT_EQ(foldLetter(U'\u0419'), U'\u0438');  // Й: И and a breve
  EXPECT_EQ(foldLetter(U'\u00DF'), U'\u00DF');  // ß keeps its place
  EXPECT_EQ(foldLetter(U'\u00D8'), U'\u00F8');  // Ø has no decomposition: only its case
  EXPECT_EQ(foldLetter(U'\u0301'), std::nullopt);
  EXPECT_EQ(foldLetter(U'\uAC00'), U'\uAC00');  // a Hangul syllable stays whole
  EXPECT_EQ(foldLetter(U'\U0001F3B5'), U'\U0001F3B5');
}

}  // namespace
}  // namespace mp3tohtml
