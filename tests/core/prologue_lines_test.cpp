/*
 * Checks the fixed lines around a page's file table byte for byte, CR LF included. A row of the
 * case table holds a change to default options and texts, a writer to call and the bytes wanted;
 * one parameterised test applies the change first, then captures what the writer puts out through
 * a PageWriter. Small adapter functions give writers with different parameters a common signature
 * so that the table can hold them. The creation line depends on a date rather than on options, so
 * it has a table and loop of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "generator/closing_lines.h"
#include "generator/heading_line.h"
#include "generator/page_writer.h"
#include "generator/start_line.h"
#include "generator/style_block.h"
#include "generator/table_key_row.h"
#include "options/page_options.h"
#include "options/page_texts.h"
#include "support/generator_fakes.h"

namespace mp3tohtml {
namespace {

using testing::pageBytes;

// The name becomes the suffix of the test's name, so it has to be unique in the table and hold
// only letters, digits and underscores, or GoogleTest rejects it.
struct LineCase {
  const char* name;
  std::function<void(PageOptions&, PageTexts&)> change;
  std::function<void(PageWriter&, const PageOptions&, const PageTexts&)> write;
  std::string expected;  // the page bytes, CR LF included
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure;
// without it the report would show the struct as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PrologueLineTest : public ::testing::TestWithParam<LineCase> {};

// Options and texts are built anew for each case, so a change made by one row cannot leak into the
// next. The change has to run before the writer, which sees both objects as const.
TEST_P(PrologueLineTest, WritesExactly) {
  PageOptions options;
  PageTexts texts;
  GetParam().change(options, texts);
  EXPECT_EQ(pageBytes([&](PageWriter& p) { GetParam().write(p, options, texts); }), GetParam().expected);
}

// Leaves the defaults alone, so a row that uses it also pins the default values: a new default for
// the fade-out or the key colour fails here.
void none(PageOptions&, PageTexts&) {}
void start(PageWriter& p, const PageOptions&, const PageTexts& t) { writeStartLine(p, t); }
// The rows cover both fade switches and the script switch above them: with javascriptEnabled
// false, both fades are on and the tag is still a bare <BODY>. With both fades written, onUnload
// comes before onLoad.
void body(PageWriter& p, const PageOptions& o, const PageTexts&) { writeBodyLine(p, o); }
void style(PageWriter& p, const PageOptions& o, const PageTexts&) { writeStyleBlock(p, o); }
void heading(PageWriter& p, const PageOptions&, const PageTexts& t) { writeHeadingLine(p, t, std::nullopt); }
// With an address the heading line ends after its <P>, the link gets a line of its own and the
// table opens on the next. With std::nullopt, as above, heading and table share one line. The
// address is given already percent-encoded and is expected unchanged.
void headingAndPlayAll(PageWriter& p, const PageOptions&, const PageTexts& t) {
  writeHeadingLine(p, t, "/my%20music/index.m3u");
}
void marquee(PageWriter& p, const PageOptions& o, const PageTexts&) { writeTopMarquee(p, o); }
void key(PageWriter& p, const PageOptions& o, const PageTexts&) { writeTableKeyRow(p, o); }
// A footer with text closes the table, the body and the page. An empty one closes only the table,
// and the tags it leaves out are just those of the end line below.
void footer(PageWriter& p, const PageOptions&, const PageTexts& t) { writeFooterLine(p, t); }
void bottom(PageWriter& p, const PageOptions& o, const PageTexts&) { writeBottomMarquee(p, o); }
void end(PageWriter& p, const PageOptions&, const PageTexts&) { writeEndLine(p); }

// Only the link and hover rules vary with the options; the visited rule between them is the same
// in each case. Both arguments are whole CSS lines without CR LF, which is added here.
std::string styleBlock(std::string_view link, std::string_view hover) {
  return "<style type=\"text/css\">\r\n" + std::string(link) + "\r\na.three:visited {color: #0000ff}\r\n" +
         std::string(hover) + "\r\n</style>\r\n";
}

// The changes are lambdas that capture nothing, and where two fields change the comma operator
// runs the assignments left to right. Asterisks in titles, marquees and footers are expected back
// as asterisks: these texts must not pass through the template conversion that turns them into
// quotes.
const LineCase kCases[] = {
    {"TitleLine", none, start, "<HTML><HEAD><TITLE>Shared Files</TITLE>\r\n"},
    {"EmptyTitle", [](PageOptions&, PageTexts& t) { t.title.clear(); }, start, "<HTML>\r\n"},
    {"TitleMarkupAndAsteriskUnchanged", [](PageOptions&, PageTexts& t) { t.title = "<b>*Mine*</b>"; }, start,
     "<HTML><HEAD><TITLE><b>*Mine*</b></TITLE>\r\n"},
    {"BodyDefaultsFadeOutOnly", none, body, "<BODY onUnload=\"fade(255, 255, 255, 0, 0, 0, 64)\">\r\n"},
    {"BodyBothFadesUnloadFirst", [](PageOptions& o, PageTexts&) { o.fadeIn = true; }, body,
     "<BODY onUnload=\"fade(255, 255, 255, 0, 0, 0, 64)\" onLoad=\"fade(0, 0, 0, 255, 255, 255, 64)\">\r\n"},
    {"BodyFadeInOnly", [](PageOptions& o, PageTexts&) { o.fadeIn = true, o.fadeOut = false; }, body,
     "<BODY onLoad=\"fade(0, 0, 0, 255, 255, 255, 64)\">\r\n"},
    {"BodyNoFades", [](PageOptions& o, PageTexts&) { o.fadeOut = false; }, body, "<BODY>\r\n"},
    {"BodyJavascriptOff", [](PageOptions& o, PageTexts&) { o.javascriptEnabled = false, o.fadeIn = true; }, body,
     "<BODY>\r\n"},
    {"StyleDefaults", none, style, styleBlock("a:link    { color: 000000; }", "a.three:hover {background: #66ff66}")},
    {"StyleRedLinksBlueHover",
     [](PageOptions& o, PageTexts&) { o.linkColour = LinkColour::red, o.hoverColour = HoverColour::blue; }, style,
     styleBlock("a:link    { color: FF4444; }", "a.three:hover {background: #6666ff}")},
    {"StyleBlueLinksRedHover",
     [](PageOptions& o, PageTexts&) { o.linkColour = LinkColour::blue, o.hoverColour = HoverColour::red; }, style,
     styleBlock("a:link    { color: 4444FF; }", "a.three:hover {background: #ff6666}")},
    {"HeadingLine", none, heading, "<H1><CENTER>Complete Directory</CENTER></H1><P><TABLE BORDER=10% PADDING=0%>\r\n"},
    {"EmptyHeading", [](PageOptions&, PageTexts& t) { t.head.clear(); }, heading, "<TABLE BORDER=10% PADDING=0%>\r\n"},
    // "Play all" stands between the heading and the table, never inside the table.
    {"HeadingAndPlayAll", none, headingAndPlayAll,
     "<H1><CENTER>Complete Directory</CENTER></H1><P>\r\n<P><A HREF=\"/my%20music/index.m3u\">Play all</A></P>\r\n"
     "<TABLE BORDER=10% PADDING=0%>\r\n"},
    {"EmptyHeadingAndPlayAll", [](PageOptions&, PageTexts& t) { t.head.clear(); }, headingAndPlayAll,
     "<P><A HREF=\"/my%20music/index.m3u\">Play all</A></P>\r\n<TABLE BORDER=10% PADDING=0%>\r\n"},
    {"TopMarquee", [](PageOptions& o, PageTexts&) { o.marqueeText = "Hi *there*"; }, marquee,
     "<P><CENTER><MARQUEE>Hi *there*</MARQUEE></CENTER><P>\r\n"},
    {"KeyRowGreen", none, key,
     "<TR><TD BGCOLOR=\"&H00FF00\">Number</TD><TD BGCOLOR=\"&H00FF00\">Song</TD><TD BGCOLOR=\"&H00FF00\">Size in "
     "bytes</TD></TR>\r\n"},
    {"KeyRowBlue", [](PageOptions& o, PageTexts&) { o.tableKeyColour = TableKeyColour::blue; }, key,
     "<TR><TD BGCOLOR=\"&H0000FF\">Number</TD><TD BGCOLOR=\"&H0000FF\">Song</TD><TD BGCOLOR=\"&H0000FF\">Size in "
     "bytes</TD></TR>\r\n"},
    {"FooterOwnText", [](PageOptions&, PageTexts& t) { t.foot = "Bye *now*"; }, footer,
     "</TABLE><P><CENTER>Bye *now*</CENTER></BODY></HTML>\r\n"},
    {"DefaultFooter", none, footer,
     "</TABLE><P><CENTER>Page Generated by MP3 Songlark 1.0  By <a href=\"https://www.example.org/\" "
     "onMouseover=\"window.status='My Page';return true\" onMouseout=\"window.status='';return "
     "true\">example</a></CENTER></BODY></HTML>\r\n"},
    {"EmptyFooter", [](PageOptions&, PageTexts& t) { t.foot.clear(); }, footer, "</TABLE>\r\n"},
    {"BottomMarqueeNotCentred", none, bottom,
     "<P><MARQUEE>Welcome to my page!  Please feel free to browse my selection. ;-)</MARQUEE><P>\r\n"},
    {"EndLine", none, end, "</BODY></HTML>\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, PrologueLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The view points into a string literal, which lives as long as the program, so the case needs no
// copy of its own.
struct WhenCase {
  DateTime when;
  std::string_view line;
};

// The month comes before the day: {2004, 5, 10, 21, 7, 3} gives 05-10-2004 at 21:07:03, with a
// zero in front of single digits. Midnight is 00:00:00 on a 24-hour clock.
TEST(CreationLineTest, ShowsDateAndTimeWithTwoDigitsEach) {
  const WhenCase cases[] = {
      {{2004, 5, 10, 21, 7, 3}, "<P><CENTER><TT>Page Created on 05-10-2004 at 21:07:03</TT></CENTER><P>\r\n"},
      {{1999, 12, 31, 0, 0, 0}, "<P><CENTER><TT>Page Created on 12-31-1999 at 00:00:00</TT></CENTER><P>\r\n"},
      {{9999, 1, 2, 23, 59, 59}, "<P><CENTER><TT>Page Created on 01-02-9999 at 23:59:59</TT></CENTER><P>\r\n"},
  };
  for (const WhenCase& c : cases) {
    EXPECT_EQ(pageBytes([&](PageWriter& p) { writeCreationLine(p, c.when); }), c.line);
  }
}

}  // namespace
}  // namespace mp3tohtml
