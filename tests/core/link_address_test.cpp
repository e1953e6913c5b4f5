/*
 * Checks how a single path segment and a whole link prefix are encoded, and which prefixes are
 * accepted. The boolean argument picks the rule: true for standard links, false for the classic
 * escaping. One table of segments runs through both rules, and the prefix tests then cover
 * validation and encoding separately.
 */
#include "generator/link_address.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tohtml {
namespace {

using namespace std::string_literals;

struct SegmentCase {
  const char* name;
  std::string segment;
  std::string standard;  // with standard links
  std::string classic;   // the classic escaping
};

// googletest finds this overload through the argument's namespace and prints the name in a failure
// instead of the struct's raw bytes.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class LinkSegmentTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(LinkSegmentTest, EncodesByTheChosenRule) {
  // Starts with text in it, so an encoder that overwrote its output instead of appending would
  // fail.
  std::string standard = "x";
  appendLinkSegment(standard, GetParam().segment, true);
  EXPECT_EQ(standard, "x" + GetParam().standard);
  std::string classic;
  appendLinkSegment(classic, GetParam().segment, false);
  EXPECT_EQ(classic, GetParam().classic);
}

// The rules part most clearly on text beyond ASCII. The standard rule escapes each UTF-8 byte, so
// C3 A9 becomes %C3%A9; the classic one goes through Latin-1 and gives %E9, and leaves characters
// Latin-1 lacks as raw UTF-8. The classic rule also escapes the hyphen.
INSTANTIATE_TEST_SUITE_P(Cases, LinkSegmentTest,
                         ::testing::Values(SegmentCase{"Unreserved", "Az09-._~", "Az09-._~", "Az09%2D._~"},
                                           SegmentCase{"Space", "a b.mp3", "a%20b.mp3", "a+b.mp3"},
                                           SegmentCase{"Reserved", "#?%+&=;:@!$'()*,/[]",
                                                       "%23%3F%25%2B%26%3D%3B%3A%40%21%24%27%28%29%2A%2C%2F%5B%5D",
                                                       "%23%3F%25%2B%26=;:@!$'()*,/[]"},
                                           SegmentCase{"HtmlSpecials", "\"<>", "%22%3C%3E", "%22%3C%3E"},
                                           SegmentCase{"Accent", "Caf\xC3\xA9", "Caf%C3%A9", "Caf%E9"},
                                           SegmentCase{"NonLatin", "\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC",
                                                       "\xE6\x97\xA5\xE6\x9C\xAC"},
                                           SegmentCase{"IllFormedAndControls", "\xFF\x01\x7F\n", "%FF%01%7F%0A",
                                                       "%FF%01%7F%0A"},
                                           SegmentCase{"Empty", "", "", ""}));

TEST(LinkPrefixTest, ValidPrefixes) {
  for (const char* prefix : {"/", "/music/", "/music/rock/", "/a b/é/"}) {
    EXPECT_TRUE(isValidLinkPrefix(prefix)) << prefix;
  }
}

TEST(LinkPrefixTest, InvalidPrefixes) {
  // "//host/" would send every link to another host.
  for (const char* prefix : {"", "music/", "/music", "music", "//", "//evil.example/", "/a//b/"}) {
    EXPECT_FALSE(isValidLinkPrefix(prefix)) << prefix;
  }
}

TEST(LinkPrefixTest, EncodesEachSegmentKeepingSlashes) {
  EXPECT_EQ(encodeLinkPrefix("/", true), "/");
  EXPECT_EQ(encodeLinkPrefix("/music/rock/", true), "/music/rock/");
  EXPECT_EQ(encodeLinkPrefix("/my music/caf\xC3\xA9 & co/", true), "/my%20music/caf%C3%A9%20%26%20co/");
  EXPECT_EQ(encodeLinkPrefix("/my music/caf\xC3\xA9 & co/", false), "/my+music/caf%E9+%26+co/");
}

// isValidLinkPrefix refuses this prefix, but the encoder must still return for it, and closes the
// last segment with a slash.
TEST(LinkPrefixTest, LastSegmentWithoutItsSlashEndsTheEncoding) {
  EXPECT_EQ(encodeLinkPrefix("/music", true), "/music/");  // ends, not loops
}

}  // namespace
}  // namespace mp3tohtml
