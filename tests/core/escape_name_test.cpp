/*
 * Checks how a file name is escaped for use in a link. Characters in the escape table become
 * percent codes of their Windows-1252 byte, a space becomes a plus sign, and other letters stay as
 * UTF-8. The two address helpers differ in the flag they pass, which in these cases affects just
 * the ampersand: true gives %26, false leaves it raw. C1 controls and ill-formed input are escaped
 * byte by byte.
 */
#include "generator/escape_name.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tohtml {
namespace {

using namespace std::string_literals;

std::string pageAddress(std::string_view name) { return "/" + escapeName(name, true); }
std::string panelAddress(std::string_view name) { return "/" + escapeName(name, false); }

TEST(EscapeNameTest, Examples) {
  EXPECT_EQ(pageAddress("a b+c-d.mp3"), "/a+b%2Bc%2Dd.mp3");
  EXPECT_EQ(pageAddress("Tom & Jerry.mp3"), "/Tom+%26+Jerry.mp3");
  EXPECT_EQ(pageAddress("Café.mp3"), "/Caf%E9.mp3");
  // Case matters in the table: é becomes %E9 but É stays, and below Ž becomes %8E while ž stays.
  EXPECT_EQ(pageAddress("CAFÉ.mp3"), "/CAFÉ.mp3");
  EXPECT_EQ(pageAddress("100%^.mp3"), "/100%25%5E.mp3");
  EXPECT_EQ(pageAddress("Ž·ž.mp3"), "/%8E%B7ž.mp3");

  EXPECT_EQ(panelAddress("a b+c-d.mp3"), "/a+b%2Bc%2Dd.mp3");
  EXPECT_EQ(panelAddress("Tom & Jerry.mp3"), "/Tom+&+Jerry.mp3");
  EXPECT_EQ(panelAddress("Café.mp3"), "/Caf%E9.mp3");
  EXPECT_EQ(panelAddress("CAFÉ.mp3"), "/CAFÉ.mp3");
  EXPECT_EQ(panelAddress("100%^.mp3"), "/100%25%5E.mp3");
  EXPECT_EQ(panelAddress("Ž·ž.mp3"), "/%8E%B7ž.mp3");
}

TEST(EscapeNameTest, EveryTableEntry) {
  EXPECT_EQ(escapeName("-+^§®ÀŽºÁÂ¾ß·&Åª é", true), "%2D%2B%5E%A7%AE%C0%8E%BA%C1%C2%BE%DF%B7%26%C5%AA+%E9");
  EXPECT_EQ(escapeName("-+^§®ÀŽºÁÂ¾ß·&Åª é", false), "%2D%2B%5E%A7%AE%C0%8E%BA%C1%C2%BE%DF%B7&%C5%AA+%E9");
}

TEST(EscapeNameTest, EmptyAndCleanNames) {
  EXPECT_EQ(pageAddress(""), "/");
  EXPECT_EQ(panelAddress(""), "/");
  EXPECT_EQ(pageAddress("Track_01.mp3"), "/Track_01.mp3");
  EXPECT_EQ(escapeName("it's_a=b.0123456789AZaz", true), "it's_a=b.0123456789AZaz");
  // Other letters with diacritics, other scripts and emoji stay as they are.
  EXPECT_EQ(escapeName("àèÉöžÃÄ€Ω日本🎵", true), "àèÉöžÃÄ€Ω日本🎵");
}

TEST(EscapeNameTest, SpacesAndPlusSigns) {
  EXPECT_EQ(escapeName("a  b", true), "a++b");
  // A real plus sign is escaped, so it can't be confused with the plus that stands for a space.
  EXPECT_EQ(escapeName("a +b", true), "a+%2Bb");
  EXPECT_EQ(escapeName("a+ b", true), "a%2B+b");
  EXPECT_EQ(escapeName(" ", false), "+");
}

TEST(EscapeNameTest, CharactersThatWouldBreakTheLink) {
  EXPECT_EQ(escapeName(R"("<script>".mp3)", true), "%22%3Cscript%3E%22.mp3");
  EXPECT_EQ(escapeName(R"(%#?\)", true), "%25%23%3F%5C");
  EXPECT_EQ(escapeName(R"(%#?\)", false), "%25%23%3F%5C");
  EXPECT_EQ(escapeName("50%.mp3", true), "50%25.mp3");
  // A percent sign is escaped even where the name looks escaped already, so %26 becomes %2526 and
  // decodes back to the literal name.
  EXPECT_EQ(escapeName("%26.mp3", true), "%2526.mp3");
  EXPECT_EQ(escapeName("a\nb\tc\x1F\x7F", true), "a%0Ab%09c%1F%7F");
  EXPECT_EQ(escapeName("\x01"s, false), "%01");
  // The s suffix carries the length past the zero byte; without it the name would end after "a".
  EXPECT_EQ(escapeName("a\0b"s, true), "a%00b");
}

TEST(EscapeNameTest, C1ControlsAsTheirUtf8Bytes) {
  // U+0080 gives both of its UTF-8 bytes, %C2%80, whereas a lone byte 80 in ill-formed input gives
  // %80, so the two stay distinct.
  EXPECT_EQ(escapeName("a\u0080b", true), "a%C2%80b");
  EXPECT_EQ(escapeName("\u0085\u009F", false), "%C2%85%C2%9F");
  // The first character past the controls is a character of its own again.
  EXPECT_EQ(escapeName("\u00A0", true), "\u00A0");
}

TEST(EscapeNameTest, IllFormedBytesPercentEscaped) {
  EXPECT_EQ(escapeName("caf\xE9.mp3", true), "caf%E9.mp3");
  EXPECT_EQ(escapeName("\xFF\xFE", true), "%FF%FE");
  EXPECT_EQ(escapeName("\xC0\xAF", true), "%C0%AF");         // overlong "/"
  EXPECT_EQ(escapeName("\xED\xA0\x80", true), "%ED%A0%80");  // surrogate
  EXPECT_EQ(escapeName("x\xE2\x82", false), "x%E2%82");      // truncated
  // The stray byte is escaped alone and reading resumes right after it, so the é that follows is
  // still recognised and gives %E9 from the table.
  EXPECT_EQ(escapeName("\x80"
                       "é",
                       true),
            "%80%E9");  // stray continuation
}

TEST(EscapeNameTest, AppendKeepsWhatIsThere) {
  std::string out = "<A HREF=\"/";
  appendEscapedName(out, "Tom & Jerry.mp3", true);
  EXPECT_EQ(out, R"(<A HREF="/Tom+%26+Jerry.mp3)");
}

}  // namespace
}  // namespace mp3tohtml
