#include "listing/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ports/file_system.h"

namespace mp3tohtml {
namespace {

std::vector<std::string> namesOf(const NameList& list) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list[i]);
  return names;
}

struct OrderCase {
  const char* a;
  const char* b;
  bool aFirst;
};

TEST(ListOrderTest, ComparesBytesAfterFoldingAsciiLettersOnly) {
  constexpr OrderCase kCases[] = {
      {"A", "a", true},   // folded equal: the raw bytes decide, upper case first
      {"a", "B", true},   // raw bytes alone would put "B" first
      {"_x", "A", true},  // "_" (0x5F) sorts before every folded letter
      {"_", "Z", true},   // ... and before "z", although raw "Z" (0x5A) is smaller
      {"[", "A", true},
      {"ab", "abc", true},   // a prefix first
      {"ABC", "abd", true},  // folding holds past the first byte
      {"Ab", "aB", true},    // a tie broken at the first differing raw byte
      {"a.MP3", "a.mp3", true},
      {"z", "\xC3\xA9", true},         // bytes are unsigned: UTF-8 sorts after ASCII
      {"\xC3\x89", "\xC3\xA9", true},  // no folding beyond ASCII
      {"1", "a", true},
      // Eight bytes and more are compared a word at a time.
      {"ABCDEFGH_", "abcdefghA", true},  // "_" before the folded "a" in the second word
      {"````````", "ZZZZZZZZ", true},    // "Z" folds to "z", above "`"; raw bytes say otherwise
      {"[[[[[[[[", "AAAAAAAA", true},    // "[" follows "Z" and is not folded
      {"@@@@@@@@", "aaaaaaaa", true},    // "@" precedes "A" and is not folded
      {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},
      {"Simon & Garfunkel - Rock", "simon & garfunkel - rock & Roll", true},
      {"THE LARKS - MORNING SONG 00042.MP3", "The Larks - Morning Song 00042.mp3", true},
  };
  for (const OrderCase& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(listOrderLess(c.a, c.b), c.aFirst);
    EXPECT_EQ(listOrderLess(c.b, c.a), !c.aFirst);
  }
  EXPECT_FALSE(listOrderLess("a", "a"));
  EXPECT_FALSE(listOrderLess("", ""));
  EXPECT_TRUE(listOrderLess("", "a"));
}

TEST(ListOrderTest, NameListSortsByListOrder) {
  NameList names;
  for (const char* name : {"b", "A", "_x", "a", "B", "\xC3\xA9"}) names.add(name);
  names.sortListOrder();
  EXPECT_EQ(namesOf(names), (std::vector<std::string>{"_x", "A", "a", "B", "b", "\xC3\xA9"}));
}

TEST(JoinPathTest, JoinsWithOneSlash) {
  EXPECT_EQ(joinPath("/music", "a.mp3"), "/music/a.mp3");
  EXPECT_EQ(joinPath("/music/", "a.mp3"), "/music/a.mp3");
  EXPECT_EQ(joinPath("/", "a.mp3"), "/a.mp3");
  EXPECT_EQ(joinPath("", "a.mp3"), "/a.mp3");
  EXPECT_EQ(joinPath("music", "a b.mp3"), "music/a b.mp3");
  EXPECT_EQ(joinPath("/music", "\xE9t\xE9.mp3"), "/music/\xE9t\xE9.mp3");  // bytes, not text
}

}  // namespace
}  // namespace mp3tohtml
