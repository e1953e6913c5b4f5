/*
 * Checks, string by string, how names and tag texts are escaped for each place in a page: the link
 * text, the pop-up's script string inside an attribute, the cells of the modern page and the JSON
 * in a script element. Small helpers start from an empty string, call one appender and return all
 * it wrote. The places differ mainly in what happens to control characters and ill-formed bytes,
 * so the same kinds of input come back with different results.
 */
#include "generator/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tohtml {
namespace {

using namespace std::string_literals;

std::string linkText(std::string_view name) {
  std::string out;
  appendLinkText(out, name);
  return out;
}

std::string popupText(std::string_view field) {
  std::string out;
  appendPopupText(out, field);
  return out;
}

TEST(HtmlTextTest, LinkTextEscapesMarkup) {
  EXPECT_EQ(linkText(""), "");
  EXPECT_EQ(linkText("Track 01.mp3"), "Track 01.mp3");
  EXPECT_EQ(linkText("Tom & Jerry.mp3"), "Tom &amp; Jerry.mp3");
  // An entity in a name is not recognised as one: its ampersand is escaped again, so the browser
  // shows the name as it is spelled.
  EXPECT_EQ(linkText("&amp;.mp3"), "&amp;amp;.mp3");
  EXPECT_EQ(linkText("<script>alert(1)</script>.mp3"), "&lt;script&gt;alert(1)&lt;/script&gt;.mp3");
  // Text content, not an attribute: quotes and the escapes of the address stay as they are.
  EXPECT_EQ(linkText(R"("it's" 100%#?\.mp3)"), R"("it's" 100%#?\.mp3)");
}

TEST(HtmlTextTest, LinkTextControlCharacters) {
  // Control characters become numeric references, so a line break in a name does not break the
  // line of the page.
  EXPECT_EQ(linkText("a\nb.mp3"), "a&#10;b.mp3");
  EXPECT_EQ(linkText("\x01\t\r\x1F\x7F"), "&#1;&#9;&#13;&#31;&#127;");
  // A NUL becomes U+FFFD, 65533 in decimal, as do the C1 controls below. The s suffix is needed
  // because a plain literal would end at the NUL when turned into a string.
  EXPECT_EQ(linkText("a\0b"s), "a&#65533;b");
  EXPECT_EQ(linkText("a\u0080b\u009F"), "a&#65533;b&#65533;");
}

TEST(HtmlTextTest, LinkTextKeepsOtherCharactersAndBytes) {
  EXPECT_EQ(linkText("Café Ž €\u00A0日本🎵"), "Café Ž €\u00A0日本🎵");
  // Ill-formed bytes pass through unchanged here, while the modern page's texts turn each into
  // U+FFFD.
  EXPECT_EQ(linkText("caf\xE9.mp3"), "caf\xE9.mp3");
  EXPECT_EQ(linkText("\xC2<"), "\xC2&lt;");  // truncated sequence before markup
  EXPECT_EQ(linkText("\xC0\x80\xED\xA0\x80\xFF"), "\xC0\x80\xED\xA0\x80\xFF");
}

TEST(HtmlTextTest, PopupTextEscapesForAttributeAndMarkup) {
  EXPECT_EQ(popupText(""), "");
  EXPECT_EQ(popupText("Abbey Road                    "), "Abbey Road                    ");
  // Two layers of escaping, because the text is decoded twice: the attribute takes off one amp;
  // and the box's markup the other.
  EXPECT_EQ(popupText("Rock & Roll"), "Rock &amp;amp; Roll");
  EXPECT_EQ(popupText("<img src=x onerror=alert(1)>"), "&amp;lt;img src=x onerror=alert(1)&amp;gt;");
  EXPECT_EQ(popupText("&#39;);alert(1);//"), "&amp;amp;#39;);alert(1);//");
  EXPECT_EQ(popupText(R"(AC\DC)"), R"(AC\\DC)");
  // A single backslash at the end would otherwise escape the quote that closes the script string.
  EXPECT_EQ(popupText(R"(\)"), R"(\\)");
}

TEST(HtmlTextTest, PopupTextDropsControls) {
  // Controls are dropped, as a raw line break would end the script string. The literal is split
  // because a hex escape takes in all hex digits after it: \x1F followed by e would be read as one
  // number.
  EXPECT_EQ(popupText("a\nb\rc\td\x1F"
                      "e\x7F"
                      "f"),
            "abcdef");
  EXPECT_EQ(popupText("x\0y"s), "xy");
  EXPECT_EQ(popupText("\x01\x02"), "");
}

TEST(HtmlTextTest, PopupTextKeepsOtherCharacters) {
  // U+0081 stays here, whereas the link text replaces it with U+FFFD.
  EXPECT_EQ(popupText("Björk ~ 1997 {live} é\u0081"), "Björk ~ 1997 {live} é\u0081");
}

std::string tagText(std::string_view text) {
  std::string out;
  appendTagText(out, text);
  return out;
}

std::string nameText(std::string_view name) {
  std::string out;
  appendNameText(out, name);
  return out;
}

// One text with its two forms on the modern page. A tag loses its control characters and gets a
// space for each tab or line break; a name shows each control as U+FFFD, so that something remains
// visible. U+2028 becomes a space in a tag but stays in a name.
struct ModernTextCase {
  const char* what;
  std::string text;
  std::string tag;   // as a tag shows it
  std::string name;  // as a file name shows it
};

void PrintTo(const ModernTextCase& c, std::ostream* os) { *os << c.what; }

class ModernTextTest : public ::testing::TestWithParam<ModernTextCase> {};

TEST_P(ModernTextTest, ShowsTheText) {
  EXPECT_EQ(tagText(GetParam().text), GetParam().tag);
  EXPECT_EQ(nameText(GetParam().text), GetParam().name);
}

const std::string kR = "\uFFFD";

// Each ill-formed byte is replaced by itself. E2 80 01 AE gives three U+FFFD as a tag, where the
// 01 is dropped, and four as a name, where the 01 has one of its own.
INSTANTIATE_TEST_SUITE_P(
    Texts, ModernTextTest,
    ::testing::Values(ModernTextCase{"markup", R"(Rock & <Roll> "x")", "Rock &amp; &lt;Roll&gt; &quot;x&quot;",
                                     "Rock &amp; &lt;Roll&gt; &quot;x&quot;"},
                      ModernTextCase{"letters", "Café Björk 日本🎵", "Café Björk 日本🎵", "Café Björk 日本🎵"},
                      ModernTextCase{"bidi", "evil\u202Egpj.exe", "evil" + kR + "gpj.exe", "evil" + kR + "gpj.exe"},
                      ModernTextCase{"controls", "a\x01\x7F\u0081b"s + '\0', "ab", "a" + kR + kR + kR + "b" + kR},
                      ModernTextCase{"tab and line breaks", "Tab\there\r\nand\vthere\u2028now\u0085",
                                     "Tab here  and there now ",
                                     "Tab" + kR + "here" + kR + kR + "and" + kR + "there\u2028now" + kR},
                      // A control between ill-formed bytes must not join them into U+202E, U+200F or U+0085.
                      ModernTextCase{"U+202E split by a control", "\xE2\x80\x01\xAE", kR + kR + kR, kR + kR + kR + kR},
                      ModernTextCase{"U+200F split by a control", "\xE2\x80\x02\x8F", kR + kR + kR, kR + kR + kR + kR},
                      ModernTextCase{"U+0085 split by a control", "x\xC2\x1F\x85", "x" + kR + kR, "x" + kR + kR + kR},
                      ModernTextCase{"ill-formed", "caf\xE9 \xC0\x80\xED\xA0\x80",
                                     "caf" + kR + " " + kR + kR + kR + kR + kR,
                                     "caf" + kR + " " + kR + kR + kR + kR + kR}));

// In a JSON string in a script element the same characters are shown; only what would end the
// string or the element is escaped.
TEST(HtmlTextTest, JsonTextsShowWhatTheCellsShow) {
  // Takes the appender as a function pointer, so the tag and the name form go through the same
  // steps.
  const auto json = [](void (*append)(std::string&, std::string_view), std::string_view text) {
    std::string out;
    append(out, text);
    return out;
  };
  // Escaping < is enough to keep </script> and <!-- out of the element. The ampersand and > stay
  // as they are, since entities are not decoded inside a script.
  EXPECT_EQ(json(appendJsonTagText, R"(Rock & <Roll> "x" \ </script><!--)"),
            R"(Rock & \u003cRoll> \"x\" \\ \u003c/script>\u003c!--)");
  EXPECT_EQ(json(appendJsonNameText, "a\x01\t\u202E\xE9"), "a" + kR + kR + kR + kR);
  // The 01 is dropped, the tab and U+2028 become spaces, and the ill-formed byte shows as U+FFFD,
  // just as in a cell.
  EXPECT_EQ(json(appendJsonTagText, "a\x01\tb\u2028c\xE9"), "a b c" + kR);
  EXPECT_EQ(json(appendJsonNameText, "Café 日本"), "Café 日本");
}

// Appenders only add to the string: earlier markup stays unescaped, and two calls in a row join
// without anything between them.
TEST(HtmlTextTest, AppendKeepsWhatIsThere) {
  std::string out = "<A>";
  appendLinkText(out, "a&b");
  appendPopupText(out, "c<d");
  EXPECT_EQ(out, "<A>a&amp;bc&amp;lt;d");
}

}  // namespace
}  // namespace mp3tohtml
