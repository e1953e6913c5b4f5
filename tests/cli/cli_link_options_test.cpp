/*
 * Compares whole pages, byte for byte, for files whose names are hard to put into a link or into
 * HTML. The fixture's write() creates the files, runs the program with the given options and hands
 * back the page, while page() builds the expected text from hand-written rows. Rows refer to files
 * by their index in kHostileNames, and the file sizes repeat that index, so a row with the wrong
 * file shows up in the size column. Two closing tests compare pages with each other: UTF-8 against
 * the default, and the default against the same prefix spelled out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::kFixedEpoch;
using testing::readFile;
using testing::runCli;
using testing::TempDir;

// Names that need every kind of care, with sizes 1 to 9 so each row shows which file it is.
const std::vector<std::string> kHostileNames = {
    "say \"hi\".mp3",
    "<b>.mp3",
    "100% #1?.mp3",
    "a+b & c.mp3",
    "Caf\xC3\xA9.mp3",
    "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2.mp3",  // Japanese and Greek
    "bad\xFF.mp3",                                    // no UTF-8
    "line\nbreak.mp3",
    "x.htm",
};

// The rows in list order: the file's index in kHostileNames, its address, its link text.
struct Row {
  // Index into kHostileNames; the size column shows it plus one. Index 2 is "100% #1?.mp3",
  // written with 3 bytes.
  std::size_t file;
  // The address as it must stand in the page, already escaped; page() inserts it unchanged.
  std::string href;
  std::string text;
};

// The replacement character U+FFFD in UTF-8. It is expected in the link text of UTF-8 pages where
// the name has the byte FF, while the address keeps that byte as %FF.
const std::string kFffd = "\xEF\xBF\xBD";

// Builds the expected page around the rows. charsetLine is empty or a complete meta line with its
// own line end. The fixed title, heading, missing footer and creation time match the arguments and
// the environment that write() gives the child, so a change in one place needs the same change in
// the other.
std::string page(const std::string& charsetLine, const std::vector<Row>& rows) {
  std::string out = "<HTML><HEAD><TITLE>T</TITLE>\r\n" + charsetLine +
                    "<BODY>\r\n<H1><CENTER>H</CENTER></H1><P><TABLE BORDER=10% PADDING=0%>\r\n"
                    "<TR><TD BGCOLOR=\"&H00FF00\">Number</TD><TD BGCOLOR=\"&H00FF00\">Song</TD>"
                    "<TD BGCOLOR=\"&H00FF00\">Size in bytes</TD></TR>\r\n";
  int v = 0;
  for (const Row& row : rows) {
    out += "<TR><TD ALIGN=LEFT>" + std::to_string(++v) + "</TD><TD>\r\n";
    // The marker comes before links that end in .htm, which is x.htm alone among these names.
    if (row.href.ends_with(".htm")) out += "<font color=red>@</font>";
    out += "<a class=\"three\" HREF=\"" + row.href + "\">" + row.text + "</A> </TD><TD ALIGN=RIGHT>" +
           std::to_string(row.file + 1) + "</TD></TR>\r\n";
  }
  return out +
         "</TABLE>\r\n<P><CENTER><TT>Page Created on 05-10-2004 at 21:07:03</TT></CENTER><P>\r\n"
         "</BODY></HTML>\r\n";
}

const std::string kWindows1252 = "<meta charset=\"windows-1252\">\r\n";
const std::string kUtf8 = "<meta charset=\"utf-8\">\r\n";

struct PageCase {
  const char* name;
  std::vector<std::string> args;
  std::string expected;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// Rows follow the expected list order, which ignores case: "bad" comes before "Caf", then "line".
// File 4 shows how the options differ: its address has %E9 by default and %C3%A9 with
// --standard-links, and its text has the byte E9 by default and C3 A9 with --utf8. With --utf8
// alone the address still has %E9. The initialisers use the strings defined above, so those must
// stay ahead of this array.
const PageCase kCases[] = {
    {"Classic",
     {},
     page("", {{2, "/100%25+%231%3F.mp3", "100% #1?.mp3"},
               {1, "/%3Cb%3E.mp3", "&lt;b&gt;.mp3"},
               {3, "/a%2Bb+%26+c.mp3", "a+b &amp; c.mp3"},
               {6, "/bad%FF.mp3", "bad\xFF.mp3"},
               {4, "/Caf%E9.mp3", "Caf\xE9.mp3"},
               {7, "/line%0Abreak.mp3", "line&#10;break.mp3"},
               {0, "/say+%22hi%22.mp3", "say \"hi\".mp3"},
               {8, "/x.htm", "x.htm"},
               {5, "/&#26085;&#26412;+&#945;&#946;.mp3", "&#26085;&#26412; &#945;&#946;.mp3"}})},
    {"StandardLinks",
     {"--standard-links"},
     page(kWindows1252, {{2, "/100%25%20%231%3F.mp3", "100% #1?.mp3"},
                         {1, "/%3Cb%3E.mp3", "&lt;b&gt;.mp3"},
                         {3, "/a%2Bb%20%26%20c.mp3", "a+b &amp; c.mp3"},
                         {6, "/bad%FF.mp3", "bad\xFF.mp3"},
                         {4, "/Caf%C3%A9.mp3", "Caf\xE9.mp3"},
                         {7, "/line%0Abreak.mp3", "line&#10;break.mp3"},
                         {0, "/say%20%22hi%22.mp3", "say \"hi\".mp3"},
                         {8, "/x.htm", "x.htm"},
                         {5, "/%E6%97%A5%E6%9C%AC%20%CE%B1%CE%B2.mp3", "&#26085;&#26412; &#945;&#946;.mp3"}})},
    {"LinkPrefix",
     {"--link-prefix", "/my music/caf\xC3\xA9/"},
     page("", {{2, "/my+music/caf%E9/100%25+%231%3F.mp3", "100% #1?.mp3"},
               {1, "/my+music/caf%E9/%3Cb%3E.mp3", "&lt;b&gt;.mp3"},
               {3, "/my+music/caf%E9/a%2Bb+%26+c.mp3", "a+b &amp; c.mp3"},
               {6, "/my+music/caf%E9/bad%FF.mp3", "bad\xFF.mp3"},
               {4, "/my+music/caf%E9/Caf%E9.mp3", "Caf\xE9.mp3"},
               {7, "/my+music/caf%E9/line%0Abreak.mp3", "line&#10;break.mp3"},
               {0, "/my+music/caf%E9/say+%22hi%22.mp3", "say \"hi\".mp3"},
               {8, "/my+music/caf%E9/x.htm", "x.htm"},
               {5, "/my+music/caf%E9/&#26085;&#26412;+&#945;&#946;.mp3", "&#26085;&#26412; &#945;&#946;.mp3"}})},
    {"Utf8",
     {"--utf8"},
     page(kUtf8,
          {{2, "/100%25+%231%3F.mp3", "100% #1?.mp3"},
           {1, "/%3Cb%3E.mp3", "&lt;b&gt;.mp3"},
           {3, "/a%2Bb+%26+c.mp3", "a+b &amp; c.mp3"},
           {6, "/bad%FF.mp3", "bad" + kFffd + ".mp3"},
           {4, "/Caf%E9.mp3", "Caf\xC3\xA9.mp3"},
           {7, "/line%0Abreak.mp3", "line&#10;break.mp3"},
           {0, "/say+%22hi%22.mp3", "say \"hi\".mp3"},
           {8, "/x.htm", "x.htm"},
           {5, "/\xE6\x97\xA5\xE6\x9C\xAC+\xCE\xB1\xCE\xB2.mp3", "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2.mp3"}})},
    {"AllThree",
     {"--standard-links", "--utf8", "--link-prefix", "/my music/caf\xC3\xA9/"},
     page(kUtf8, {{2, "/my%20music/caf%C3%A9/100%25%20%231%3F.mp3", "100% #1?.mp3"},
                  {1, "/my%20music/caf%C3%A9/%3Cb%3E.mp3", "&lt;b&gt;.mp3"},
                  {3, "/my%20music/caf%C3%A9/a%2Bb%20%26%20c.mp3", "a+b &amp; c.mp3"},
                  {6, "/my%20music/caf%C3%A9/bad%FF.mp3", "bad" + kFffd + ".mp3"},
                  {4, "/my%20music/caf%C3%A9/Caf%C3%A9.mp3", "Caf\xC3\xA9.mp3"},
                  {7, "/my%20music/caf%C3%A9/line%0Abreak.mp3", "line&#10;break.mp3"},
                  {0, "/my%20music/caf%C3%A9/say%20%22hi%22.mp3", "say \"hi\".mp3"},
                  {8, "/my%20music/caf%C3%A9/x.htm", "x.htm"},
                  {5, "/my%20music/caf%C3%A9/%E6%97%A5%E6%9C%AC%20%CE%B1%CE%B2.mp3",
                   "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2.mp3"}})},
};

class CliLinkOptionsTest : public ::testing::TestWithParam<PageCase> {
 protected:
  // Writes the files again on each call, puts the case's options before the fixed ones and the
  // directory last, and returns the page's bytes. The expectations are not fatal, so the page is
  // read even after a failed run.
  std::string write(std::vector<std::string> args) {
    for (std::size_t i = 0; i < kHostileNames.size(); ++i) dir_.write(kHostileNames[i], std::string(i + 1, 'x'));
    args.insert(args.end(),
                {"--no-javascript", "--no-css", "--title", "T", "--heading", "H", "--footer", "", dir_.path()});
    const ChildResult result = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::string written = readFile(dir_.file("index.html"));
    std::filesystem::remove(dir_.file("index.html"));  // not a row of the next page
    return written;
  }

  // One directory per test, shared by all calls of write() in it, so two pages compared there list
  // the same files under the same path.
  TempDir dir_;
};

TEST_P(CliLinkOptionsTest, WritesThePageExactly) { EXPECT_EQ(write(GetParam().args), GetParam().expected); }

// No name function is given, so GoogleTest numbers the cases from 0 and the printed parameter
// tells which one it is.
INSTANTIATE_TEST_SUITE_P(Pages, CliLinkOptionsTest, ::testing::ValuesIn(kCases));

// Steps through the text one character at a time and stops at the first invalid sequence; empty
// text counts as well formed. The loop ends only if a valid step is at least one byte long.
bool wellFormedUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decodeUtf8At(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

// References to characters beyond ASCII: what a Windows-1252 page needs for what it cannot hold.
std::vector<std::string> wideReferences(const std::string& page) {
  // The alternatives take 120 to 199, 200 to 999, and numbers of four digits or more. The line
  // feed's &#10; therefore does not count, while &#945; and &#26085; do.
  static const std::regex reference("&#(1[2-9][0-9]|[2-9][0-9][0-9]|[0-9]{4,});");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), reference); it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

TEST_F(CliLinkOptionsTest, Utf8PageIsWellFormedAndNeedsNoReferences) {
  const std::string classic = write({});
  const std::string utf8 = write({"--utf8"});
  EXPECT_FALSE(wellFormedUtf8(classic));  // the fixture would show nothing otherwise
  // Two Japanese and two Greek characters, each once in the address and once in the link text: 4 +
  // 4 = 8.
  EXPECT_EQ(wideReferences(classic).size(), 8U);
  EXPECT_TRUE(wellFormedUtf8(utf8));
  EXPECT_EQ(wideReferences(utf8), std::vector<std::string>{});
}

TEST_F(CliLinkOptionsTest, DefaultPageIsTheClassicOneWithTheOptionsSpelledOut) {
  // The two calls may run in either order; each removes its page at the end, so neither page has
  // the other as a row.
  EXPECT_EQ(write({}), write({"--link-prefix", "/"}));
}

}  // namespace
}  // namespace mp3tohtml
