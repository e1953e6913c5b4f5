/*
 * Checks the opening and closing of the classic page as raw bytes. Each case in the table changes
 * default options and texts, sends them through one of the small writer wrappers into pageBytes,
 * and counts its expected lines in the result, so a missing line and a doubled line both fail. Two
 * tests stand outside the table: the creation line needs a clock set to a known moment, and the
 * charset line needs a page encoding that agrees with the options.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "generator/layout/classic_frame.h"
#include "generator/page_writer.h"
#include "options/advanced_options.h"
#include "options/page_options.h"
#include "options/page_texts.h"
#include "support/generator_fakes.h"

namespace mp3tohtml {
namespace {

using testing::FixedClock;
using testing::pageBytes;

// How often the lines stand whole in the page: from a line's start to a line's end.
int timesAsLines(std::string_view page, std::string_view lines) {
  int times = 0;
  // The search goes on one byte after each hit, not after its end, so overlapping occurrences are
  // looked at too.
  for (std::size_t at = page.find(lines); at != std::string_view::npos; at = page.find(lines, at + 1)) {
    // A hit counts only at the start of a line. The EndLine case depends on this: the default
    // footer line also ends in "</BODY></HTML>" with CR LF, but there the byte before it is '>',
    // so just the separate end line is counted. The end of a line needs no test because the
    // expected text carries its own CR LF.
    if (at == 0 || page[at - 1] == '\n') ++times;
  }
  return times;
}

// One row of the table: change edits fresh defaults, write then produces the part of the page
// under test.
struct LineCase {
  const char* name;
  std::function<void(PageOptions&, PageTexts&)> change;
  // Takes the options by value, so a wrapper can set fields on its own copy without touching the
  // test's.
  std::function<void(PageWriter&, PageOptions, const PageTexts&)> write;
  std::string expected;  // lines of the page, CR LF included
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ClassicFrameTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ClassicFrameTest, WritesTheLinesOnce) {
  PageOptions options;
  PageTexts texts;
  GetParam().change(options, texts);
  // The options are complete before the writer runs; the lambda may capture by reference because
  // it has finished once pageBytes hands back the string.
  const std::string page = pageBytes([&](PageWriter& p) { GetParam().write(p, options, texts); });
  EXPECT_EQ(timesAsLines(page, GetParam().expected), 1) << page;
}

// For cases that expect the output of untouched defaults.
void none(PageOptions&, PageTexts&) {}
// With std::nullopt as the address no "Play all" line is expected, so HeadingLine finds the
// heading and the table tag on one line.
void opening(PageWriter& p, PageOptions o, const PageTexts& t) { writeClassicOpening(p, o, t, std::nullopt); }
// The address is already percent-encoded and is expected in the HREF unchanged, with no second
// encoding of "%20".
void openingWithPlayAll(PageWriter& p, PageOptions o, const PageTexts& t) {
  writeClassicOpening(p, o, t, "/my%20music/index.m3u");
}
// Sets the switch and the position after the case's own change has run, so a case only needs to
// supply a marquee text, or nothing for the default text.
void topMarquee(PageWriter& p, PageOptions o, const PageTexts& t) {
  o.marquee = true, o.marqueePosition = MarqueePosition::top;
  opening(p, o, t);
}
// The clock's value does not matter here: none of the table's closing cases expects the creation
// line.
void closing(PageWriter& p, PageOptions o, const PageTexts& t) {
  FixedClock clock(DateTime{});
  writeClassicClosing(p, o, t, clock, false);
}
void bottomMarquee(PageWriter& p, PageOptions o, const PageTexts& t) {
  o.marquee = true, o.marqueePosition = MarqueePosition::bottom;
  closing(p, o, t);
}

// The three rules are compared as one block, so their order and the fixed visited rule between
// them are checked along with the two colours.
std::string styleBlock(std::string_view link, std::string_view hover) {
  return "<style type=\"text/css\">\r\n" + std::string(link) + "\r\na.three:visited {color: #0000ff}\r\n" +
         std::string(hover) + "\r\n</style>\r\n";
}

// Expected text of several lines also fixes their order. "<TABLE BORDER=10% PADDING=0%>" starts a
// line only when the heading is empty or "Play all" comes before it; otherwise it ends the
// heading's line, and timesAsLines would not count it alone. BodyJavascriptOff turns fade-in on
// while fade-out is on by default, and still expects a bare BODY tag. Texts with asterisks or
// markup are expected exactly as given.
const LineCase kCases[] = {
    {"TitleLine", none, opening, "<HTML><HEAD><TITLE>Shared Files</TITLE>\r\n"},
    {"EmptyTitle", [](PageOptions&, PageTexts& t) { t.title.clear(); }, opening, "<HTML>\r\n"},
    {"TitleMarkupAndAsteriskUnchanged", [](PageOptions&, PageTexts& t) { t.title = "<b>*Mine*</b>"; }, opening,
     "<HTML><HEAD><TITLE><b>*Mine*</b></TITLE>\r\n"},
    {"BodyDefaultsFadeOutOnly", none, opening, "<BODY onUnload=\"fade(255, 255, 255, 0, 0, 0, 64)\">\r\n"},
    {"BodyBothFadesUnloadFirst", [](PageOptions& o, PageTexts&) { o.fadeIn = true; }, opening,
     "<BODY onUnload=\"fade(255, 255, 255, 0, 0, 0, 64)\" onLoad=\"fade(0, 0, 0, 255, 255, 255, 64)\">\r\n"},
    {"BodyFadeInOnly", [](PageOptions& o, PageTexts&) { o.fadeIn = true, o.fadeOut = false; }, opening,
     "<BODY onLoad=\"fade(0, 0, 0, 255, 255, 255, 64)\">\r\n"},
    {"BodyNoFades", [](PageOptions& o, PageTexts&) { o.fadeOut = false; }, opening, "<BODY>\r\n"},
    {"BodyJavascriptOff", [](PageOptions& o, PageTexts&) { o.javascript = false, o.fadeIn = true; }, opening,
     "<BODY>\r\n"},
    {"StyleDefaults", none, opening, styleBlock("a:link    { color: 000000; }", "a.three:hover {background: #66ff66}")},
    {"StyleRedLinksBlueHover",
     [](PageOptions& o, PageTexts&) { o.linkColour = LinkColour::red, o.hoverColour = HoverColour::blue; }, opening,
     styleBlock("a:link    { color: FF4444; }", "a.three:hover {background: #6666ff}")},
    {"StyleBlueLinksRedHover",
     [](PageOptions& o, PageTexts&) { o.linkColour = LinkColour::blue, o.hoverColour = HoverColour::red; }, opening,
     styleBlock("a:link    { color: 4444FF; }", "a.three:hover {background: #ff6666}")},
    {"HeadingLine", none, opening, "<H1><CENTER>Complete Directory</CENTER></H1><P><TABLE BORDER=10% PADDING=0%>\r\n"},
    {"EmptyHeading", [](PageOptions&, PageTexts& t) { t.head.clear(); }, opening, "<TABLE BORDER=10% PADDING=0%>\r\n"},
    // "Play all" stands between the heading and the table, never inside the table.
    {"HeadingAndPlayAll", none, openingWithPlayAll,
     "<H1><CENTER>Complete Directory</CENTER></H1><P>\r\n<P><A HREF=\"/my%20music/index.m3u\">Play all</A></P>\r\n"
     "<TABLE BORDER=10% PADDING=0%>\r\n"},
    {"EmptyHeadingAndPlayAll", [](PageOptions&, PageTexts& t) { t.head.clear(); }, openingWithPlayAll,
     "<P><A HREF=\"/my%20music/index.m3u\">Play all</A></P>\r\n<TABLE BORDER=10% PADDING=0%>\r\n"},
    {"TopMarquee", [](PageOptions& o, PageTexts&) { o.marqueeText = "Hi *there*"; }, topMarquee,
     "<P><CENTER><MARQUEE>Hi *there*</MARQUEE></CENTER><P>\r\n"},
    {"KeyRowGreen", none, opening,
     "<TR><TD BGCOLOR=\"&H00FF00\">Number</TD><TD BGCOLOR=\"&H00FF00\">Song</TD><TD BGCOLOR=\"&H00FF00\">Size in "
     "bytes</TD></TR>\r\n"},
    {"KeyRowBlue", [](PageOptions& o, PageTexts&) { o.tableKeyColour = TableKeyColour::blue; }, opening,
     "<TR><TD BGCOLOR=\"&H0000FF\">Number</TD><TD BGCOLOR=\"&H0000FF\">Song</TD><TD BGCOLOR=\"&H0000FF\">Size in "
     "bytes</TD></TR>\r\n"},
    {"FooterOwnText", [](PageOptions&, PageTexts& t) { t.foot = "Bye *now*"; }, closing,
     "</TABLE><P><CENTER>Bye *now*</CENTER></BODY></HTML>\r\n"},
    {"DefaultFooter", none, closing,
     "</TABLE><P><CENTER>Page Generated by MP3 Songlark 1.0  By <a href=\"https://www.example.org/\" "
     "onMouseover=\"window.status='My Page';return true\" onMouseout=\"window.status='';return "
     "true\">example</a></CENTER></BODY></HTML>\r\n"},
    {"EmptyFooter", [](PageOptions&, PageTexts& t) { t.foot.clear(); }, closing, "</TABLE>\r\n"},
    {"BottomMarqueeNotCentred", none, bottomMarquee,
     "<P><MARQUEE>Welcome to my page!  Please feel free to browse my selection. ;-)</MARQUEE><P>\r\n"},
    {"EndLine", none, closing, "</BODY></HTML>\r\n"},
};

// GoogleTest builds test names from these, so each name must be unique within the table and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ClassicFrameTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WhenCase {
  DateTime when;
  std::string_view line;
};

// The month comes first, then the day: {2004, 5, 10, 21, 7, 3} must give 05-10-2004 at 21:07:03.
// Values below ten get a leading zero, and midnight is 00:00:00, not 12 or 24.
TEST(CreationLineTest, ShowsDateAndTimeWithTwoDigitsEach) {
  const WhenCase cases[] = {
      {{2004, 5, 10, 21, 7, 3}, "<P><CENTER><TT>Page Created on 05-10-2004 at 21:07:03</TT></CENTER><P>\r\n"},
      {{1999, 12, 31, 0, 0, 0}, "<P><CENTER><TT>Page Created on 12-31-1999 at 00:00:00</TT></CENTER><P>\r\n"},
      {{9999, 1, 2, 23, 59, 59}, "<P><CENTER><TT>Page Created on 01-02-9999 at 23:59:59</TT></CENTER><P>\r\n"},
  };
  for (const WhenCase& c : cases) {
    // A new clock for each case, as the moment is fixed when the clock is constructed.
    FixedClock clock(c.when);
    const std::string page =
        pageBytes([&](PageWriter& p) { writeClassicClosing(p, PageOptions{}, PageTexts{}, clock, false); });
    EXPECT_EQ(timesAsLines(page, c.line), 1) << page;
  }
}

// An empty line means that nothing at all may stand between the start line and the body.
struct CharsetCase {
  const char* name;
  bool standardLinks;
  bool utf8;
  std::string line;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class CharsetLineTest : public ::testing::TestWithParam<CharsetCase> {};

// Either switch is enough to make the charset line appear, but utf8 alone decides which charset it
// names: with both on, the line says utf-8.
TEST_P(CharsetLineTest, DeclaresTheCharsetThePageIsWrittenIn) {
  AdvancedOptions advanced;
  advanced.standardLinks = GetParam().standardLinks;
  advanced.utf8 = GetParam().utf8;
  // The encoding given to the writer has to follow the same switch as the options; otherwise the
  // page would declare one charset and be written in another.
  const PageEncoding encoding = advanced.utf8 ? PageEncoding::utf8 : PageEncoding::windows1252;
  PageOptions options;
  options.advanced = advanced;
  const std::string page =
      pageBytes([&](PageWriter& p) { writeClassicOpening(p, options, PageTexts{}, std::nullopt); }, encoding);
  // Right after the start line, before the body.
  const std::size_t after = page.find("\r\n") + 2;
  // Compares everything between the first CR LF and the BODY tag, so an extra line there fails as
  // well as a wrong one.
  EXPECT_EQ(page.substr(after, page.find("<BODY") - after), GetParam().line);
}

// Without a name generator GoogleTest numbers these tests from 0; the name field is seen through
// PrintTo.
INSTANTIATE_TEST_SUITE_P(Cases, CharsetLineTest,
                         ::testing::Values(CharsetCase{"Classic", false, false, ""},
                                           CharsetCase{"StandardLinks", true, false,
                                                       "<meta charset=\"windows-1252\">\r\n"},
                                           CharsetCase{"Utf8", false, true, "<meta charset=\"utf-8\">\r\n"},
                                           CharsetCase{"Both", true, true, "<meta charset=\"utf-8\">\r\n"}));

}  // namespace
}  // namespace mp3tohtml
