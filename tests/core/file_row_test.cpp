/*
 * Checks the two lines of a file row: the number line, and the link line with its marker, address,
 * text, popup, bitrate note and size. Helpers assemble the expected markup from the same few
 * pieces, and tables of cases vary one part at a time over a common set of default options. Most
 * rows come from a fresh builder through buildFileRow; one test reuses a builder to show that
 * nothing carries over between rows. The functions that pick the marking entry and recognise mp3
 * names are also tested directly.
 */
#include "generator/layout/file_row.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "metadata/id3v1_tag.h"
#include "options/page_options.h"

namespace mp3tohtml {
namespace {

// One row from a builder that has built none before.
FileRow buildFileRow(std::string_view name, std::uint64_t rowNumber, const RowFacts& facts,
                     const PageOptions& options) {
  FileRowBuilder builder;
  return builder.build(name, rowNumber, facts, options);
}

// Fills with blanks up to the width, and would cut a longer text to it, so the result has exactly
// that many bytes.
std::string pad(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// Builds a tag that counts as present, with the fixed field widths of ID3v1: 30 bytes for title,
// artist, album and comment, and 4 for the year.
Id3v1Tag tagOf(std::string_view title, std::string_view artist, std::string_view album, std::string_view year,
               std::string_view comment) {
  return Id3v1Tag{true, "TAG", pad(title, 30), pad(artist, 30), pad(album, 30), pad(year, 4), pad(comment, 30)};
}

// Without further arguments the row has no tag and no bitrate read. The tag is passed on as a
// pointer, so it must outlive the use of the facts.
RowFacts facts(std::uint64_t length, const Id3v1Tag* tag = nullptr, std::optional<int> bitrate = std::nullopt) {
  return RowFacts{length, tag, bitrate};
}

// The order matters: cases switch entries by index, with 0 for html, 1 for htm and 2 for shtml,
// and comparedExtension is checked against these positions.
PageOptions defaults() {
  PageOptions options;
  options.markedExtensions.entries = {{"html", true}, {"htm", true}, {"shtml", false}, {"cgi", false}, {"xml", false}};
  return options;
}

constexpr std::string_view kPlainEnd = "</A> </TD><TD ALIGN=RIGHT>";
// Stops after the closing quote of the HREF, without '>', so that popup attributes can be joined
// on.
std::string anchor(std::string_view href) { return "<a class=\"three\" HREF=\"/" + std::string(href) + "\""; }
// The prefix is the marker's markup, or empty for an unmarked row. The href and text are given
// separately because they are encoded differently.
std::string plainRow(std::string_view prefix, std::string_view href, std::string_view text, std::string_view size) {
  return std::string(prefix) + anchor(href) + ">" + std::string(text) + std::string(kPlainEnd) + std::string(size) +
         "</TD></TR>";
}

struct RowCase {
  const char* name;
  std::string_view file;
  std::uint64_t length;
  // May be empty, which means the defaults are used as they are.
  std::function<void(PageOptions&)> change;
  std::string link;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class FileRowLinkTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(FileRowLinkTest, BuildsTheLinkLine) {
  PageOptions options = defaults();
  // A std::function made from nullptr is empty, and calling it would throw, hence the test.
  if (GetParam().change) GetParam().change(options);
  const FileRow row = buildFileRow(GetParam().file, 1, facts(GetParam().length), options);
  EXPECT_EQ(row.linkLine, GetParam().link);
}

// Stands before the table because objects in one source file are initialised in the order of their
// definition, and the table's strings are built from it.
const std::string kRed = "<font color=red>@</font>";

// Together the cases expect an entry to match only when it is three to five characters long, is
// selected, and equals the end of the encoded name with the same case. That is why "a.shtml" is
// marked by default although shtml is not selected: its last four characters are "html".
const RowCase kLinkCases[] = {
    {"MarkedPage", "index.html", 1234, nullptr, plainRow(kRed, "index.html", "index.html", "1,234")},
    {"SongWithoutMarker", "My Song.mp3", 3456789, nullptr, plainRow("", "My+Song.mp3", "My Song.mp3", "3,456,789")},
    {"ShtmlThroughItsHtmlTail", "a.shtml", 5, nullptr, plainRow(kRed, "a.shtml", "a.shtml", "5")},
    {"CaseCounts", "PAGE.HTML", 5, nullptr, plainRow("", "PAGE.HTML", "PAGE.HTML", "5")},
    {"FiveCharacterTail", "a.shtml", 5,
     [](PageOptions& o) {
       // With html and htm off, shtml is the one selected entry left, so the mark can come only
       // from a five-character tail.
       o.markedExtensions.entries[0].selected = o.markedExtensions.entries[1].selected = false;
       o.markedExtensions.entries[2].selected = true;
     },
     plainRow(kRed, "a.shtml", "a.shtml", "5")},
    {"UnselectedEntriesDoNotMark", "b.html", 5,
     [](PageOptions& o) {
       // The last five characters of "b.html" are ".html", which is not "shtml", and the html
       // entry that would fit is off.
       o.markedExtensions.entries[0].selected = o.markedExtensions.entries[1].selected = false;
       o.markedExtensions.entries[2].selected = true;
     },
     plainRow("", "b.html", "b.html", "5")},
    {"BlackMarker", "index.html", 5, [](PageOptions& o) { o.markerColour = MarkerColour::black; },
     plainRow("@", "index.html", "index.html", "5")},
    {"EmptyRedMarker", "index.html", 5, [](PageOptions& o) { o.marker.clear(); },
     plainRow("<font color=red></font>", "index.html", "index.html", "5")},
    {"MarkingOff", "index.html", 5, [](PageOptions& o) { o.markLinks = false; },
     plainRow("", "index.html", "index.html", "5")},
    {"NothingSelected", "index.html", 5,
     [](PageOptions& o) { o.markedExtensions.entries[0].selected = o.markedExtensions.entries[1].selected = false; },
     plainRow("", "index.html", "index.html", "5")},
    {"EmptyList", "index.html", 5, [](PageOptions& o) { o.markedExtensions.entries.clear(); },
     plainRow("", "index.html", "index.html", "5")},
    {"NameIsItsOwnTail", "htm", 5, nullptr, plainRow(kRed, "htm", "htm", "5")},
    {"ShortEntryNeverMatches", "a.h", 5,
     [](PageOptions& o) {
       // The name does end in "h", but one character is too short to be compared.
       o.markedExtensions.entries.push_back({"h", true});
     },
     plainRow("", "a.h", "a.h", "5")},
    {"LongEntryNeverMatches", "a.foobar", 5,
     [](PageOptions& o) {
       // Six characters are one too many, though the name ends in exactly this entry.
       o.markedExtensions.entries.push_back({"foobar", true});
     },
     plainRow("", "a.foobar", "a.foobar", "5")},
    {"NameShorterThanEveryTail", "ab", 5,
     [](PageOptions& o) {
       // Name and entry are equal, yet two characters are too few. The name "htm" above, with
       // three, is marked.
       o.markedExtensions.entries.push_back({"ab", true});
     },
     plainRow("", "ab", "ab", "5")},
    {"TailsCountCharacters", "x\xC3\xA4htm", 5,
     [](PageOptions& o) {
       // In UTF-8 this letter takes two bytes, so the entry is four characters but five bytes
       // long.
       o.markedExtensions.entries = {{"\xC3\xA4htm", true}};
     },
     plainRow(kRed, "x\xC3\xA4htm", "x\xC3\xA4htm", "5")},
    {"EntryMatchesTheEscapedForm", "a.h-m", 5,
     [](PageOptions& o) {
       // The name is encoded to "a.h%2Dm" before the comparison. Its last three characters are
       // "2Dm", so "h-m" fails, and its last four are "%2Dm", so the second entry marks the row.
       o.markedExtensions.entries = {{"h-m", true}, {"%2Dm", true}};
     },
     plainRow(kRed, "a.h%2Dm", "a.h-m", "5")},
    {"EscapedFormOnlyWhenNotSelectedFirst", "a.h-m", 5,
     [](PageOptions& o) {
       // The same name with just the raw form in the list: nothing equals a tail of "a.h%2Dm", so
       // there is no mark.
       o.markedExtensions.entries = {{"h-m", true}};
     },
     plainRow("", "a.h%2Dm", "a.h-m", "5")},
    {"LinkTextMapsMarkup", "a<b>&c.txt", 5, nullptr, plainRow("", "a%3Cb%3E%26c.txt", "a&lt;b&gt;&amp;c.txt", "5")},
    {"CommasOff", "x.txt", 3456789, [](PageOptions& o) { o.commas = false; },
     plainRow("", "x.txt", "x.txt", "3456789")},
};

INSTANTIATE_TEST_SUITE_P(Rows, FileRowLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The row number is written without a thousands separator, unlike the size: 40000 stays 40000.
TEST(FileRowTest, NumberLineCarriesTheRowNumber) {
  PageOptions options = defaults();
  EXPECT_EQ(buildFileRow("index.html", 3, facts(1), options).numberLine, "<TR><TD ALIGN=LEFT>3</TD><TD>");
  EXPECT_EQ(buildFileRow("index.html", 40000, facts(1), options).numberLine, "<TR><TD ALIGN=LEFT>40000</TD><TD>");
}

// The result of comparedExtension is a position in the whole list, with unselected entries counted
// in the numbering but not compared.
TEST(FileRowTest, MarkerSearchLeavesTheCurrentPositionOnTheLastEntryCompared) {
  struct Case {
    std::string_view file;
    bool markLinks;
    int current;
  };
  // For "a.mp3" neither html nor htm fits, so the position stays on htm at 1 and does not move on
  // to the unselected entries behind it. With marking off the expected position is also 1, even
  // for a name that html at 0 would match.
  const Case cases[] = {
      {"index.html", true, 0},  // stops at its first match
      {"a.mp3", true, 1},       // goes through both selected entries
      {"index.html", false, 1},
  };
  for (const Case& c : cases) {
    PageOptions options = defaults();
    options.markLinks = c.markLinks;
    EXPECT_EQ(comparedExtension(c.file, options), c.current) << c.file;
  }
}

TEST(FileRowTest, FirstMatchingEntryInListOrderDecides) {
  PageOptions options = defaults();
  // Both "html" and "tml" are tails of "a.html". The marker looks the same for either, so only the
  // position, 1 and not 2, shows which one decided.
  options.markedExtensions.entries = {{"xml", false}, {"html", true}, {"tml", true}};
  const FileRow row = buildFileRow("a.html", 1, facts(1), options);
  EXPECT_EQ(row.linkLine, plainRow(kRed, "a.html", "a.html", "1"));
  EXPECT_EQ(comparedExtension("a.html", options), 1);
}

struct BitrateCase {
  const char* name;
  std::string_view file;
  std::optional<int> bitrate;  // absent: this file's header was not read
  std::string_view ending;
};

void PrintTo(const BitrateCase& c, std::ostream* os) { *os << c.name; }

class FileRowBitrateTest : public ::testing::TestWithParam<BitrateCase> {};

// Expected for a bitrate outside the accepted ones and also for a header that was not read.
constexpr std::string_view kNonStandard = "</A> (<B>Non standard bitrate</B>)</TD><TD ALIGN=RIGHT>";

TEST_P(FileRowBitrateTest, EndsTheLink) {
  PageOptions options = defaults();
  // The annotation is off by default, as BitrateOffWritesNoAnnotation relies on.
  options.bitrate = true;
  const BitrateCase& c = GetParam();
  const FileRow row = buildFileRow(c.file, 1, facts(10, nullptr, c.bitrate), options);
  EXPECT_EQ(row.linkLine, anchor(c.file) + ">" + std::string(c.file) + std::string(c.ending) + "10</TD></TR>");
}

// The name decides first: "notes.txt" gets no note even with a bitrate of 128. The ending is
// compared without regard to case and needs no dot, so "mp3" by itself counts. The full-width
// digit three is a different character from '3' and does not.
INSTANTIATE_TEST_SUITE_P(
    Endings, FileRowBitrateTest,
    ::testing::Values(BitrateCase{"Real", "Song.MP3", 128, "</A> (<B>128bps</B>)</TD><TD ALIGN=RIGHT>"},
                      BitrateCase{"FortyEight", "song.mp3", 48, kNonStandard},
                      BitrateCase{"Zero", "song.Mp3", 0, kNonStandard},
                      BitrateCase{"HeaderOfThisFileUnread", "song.mp3", std::nullopt, kNonStandard},
                      BitrateCase{"NotAnMp3", "notes.txt", 128, kPlainEnd},
                      BitrateCase{"NameIsMp3", "mp3", 320, "</A> (<B>320bps</B>)</TD><TD ALIGN=RIGHT>"},
                      BitrateCase{"NameShorterThanThree", "p3", 128, kPlainEnd},
                      BitrateCase{"FullWidthLetters", "a.mp\xEF\xBC\x93", 128, kPlainEnd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileRowTest, BitrateOffWritesNoAnnotation) {
  PageOptions options = defaults();
  EXPECT_EQ(buildFileRow("song.mp3", 1, facts(10, nullptr, 128), options).linkLine,
            plainRow("", "song.mp3", "song.mp3", "10"));
}

// The attributes include the '>' that closes the anchor's start tag, which is why the file name
// follows them directly.
std::string popupRow(std::string_view attributes) {
  return anchor("s.mp3") + std::string(attributes) + "s.mp3" + std::string(kPlainEnd) + "1,234</TD></TR>";
}

struct PopupCase {
  const char* name;
  // When false the row gets a null tag pointer, which is a different input from a tag whose own
  // flag is off; both must give the same popup.
  bool hasTag;
  Id3v1Tag tag;
  std::string attributes;
};

void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.name; }

class FileRowPopupTest : public ::testing::TestWithParam<PopupCase> {};

TEST_P(FileRowPopupTest, BuildsThePopupAttributes) {
  PageOptions options = defaults();
  options.id3Popup = true;
  // A local copy that lives until the row is built, since the facts hold just a pointer to it.
  const Id3v1Tag tag = GetParam().tag;
  const FileRow row = buildFileRow("s.mp3", 1, facts(1234, GetParam().hasTag ? &tag : nullptr), options);
  EXPECT_EQ(row.linkLine, popupRow(GetParam().attributes));
}

// Has a blank between "Filesize:" and the bold tag, while kNoTag has none. The two forms are
// compared byte for byte, so they cannot share this piece.
std::string withText(std::string_view text) {
  return "onMouseOver=\"pop(3,'" + std::string(text) + "</TD></TR><TR><TD><HR>Filesize: <B>1,234bytes</B></FONT>');\"" +
         " onMouseOut = \"kill();\">";
}

// The whole popup for a file without tag data; the size in it belongs to the length of 1234 used
// by the popup tests.
const std::string kNoTag =
    "onMouseOver=\"pop(3,'No additional information</TD></TR><TR><TD><HR>Filesize:<B>1,234bytes</B></FONT>');\" "
    "onMouseOut = \"kill();\">";

// The title line depends on the first blank in the padded title: at character 24 it is still
// shown, at character 25 it is left out together with its font tag, and with no blank in all 30 it
// is shown. Title, artist, album and year keep their padding, while the comment loses its trailing
// blanks. In the last case escaping follows that test: '<' becomes "&amp;lt;", a backslash is
// doubled, and the padding still counts the original characters, 27 blanks after the three of the
// artist.
const PopupCase kPopupCases[] = {
    {"NoTagRecord", false, {}, kNoTag},
    {"TagFlagOff", true, Id3v1Tag{}, kNoTag},
    {"AllFields", true, tagOf("Title One", "Artist", "Album", "2004", "Great song"),
     withText("<font size=2>Title: " + pad("Title One", 30) + "</TD></TR><TR><TD>Artist: " + pad("Artist", 30) +
              "</TD></TR><TR><TD>Album: " + pad("Album", 30) + "</TD></TR><TR><TD>Date: 2004" +
              "</TD></TR><TR><TD>Comment: Great song")},
    {"TitleBlankAt25Fails", true, tagOf("abcdefghijklmnopqrstuvwx yz", "A", "B", "1999", ""),
     withText("</TD></TR><TR><TD>Artist: " + pad("A", 30) + "</TD></TR><TR><TD>Album: " + pad("B", 30) +
              "</TD></TR><TR><TD>Date: 1999</TD></TR><TR><TD>Comment: ")},
    {"TitleBlankAt24Passes", true, tagOf("abcdefghijklmnopqrstuvw xyz", "", "", "", ""),
     withText("<font size=2>Title: " + pad("abcdefghijklmnopqrstuvw xyz", 30) +
              "</TD></TR><TR><TD>Artist: " + pad("", 30) + "</TD></TR><TR><TD>Album: " + pad("", 30) +
              "</TD></TR><TR><TD>Date:     " + "</TD></TR><TR><TD>Comment: ")},
    {"ThirtyWithoutBlank", true, tagOf("abcdefghijklmnopqrstuvwxyz0123", "", "", "", ""),
     withText("<font size=2>Title: abcdefghijklmnopqrstuvwxyz0123</TD></TR><TR><TD>Artist: " + pad("", 30) +
              "</TD></TR><TR><TD>Album: " + pad("", 30) +
              "</TD></TR><TR><TD>Date:     " + "</TD></TR><TR><TD>Comment: ")},
    {"FieldsEscapedAfterThePassTest", true, tagOf("<img src=x onerror=alert(1)>", "a\\b", "&#39;);alert(1);//", "", ""),
     withText("<font size=2>Title: &amp;lt;img src=x onerror=alert(1)&amp;gt;  </TD></TR><TR><TD>Artist: a\\\\b" +
              pad("", 27) + "</TD></TR><TR><TD>Album: &amp;amp;#39;);alert(1);//" + pad("", 12) +
              "</TD></TR><TR><TD>Date:     </TD></TR><TR><TD>Comment: ")},
};

INSTANTIATE_TEST_SUITE_P(Popups, FileRowPopupTest, ::testing::ValuesIn(kPopupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With scripts off the row must fall back to the plain form, as if the popup option were not set,
// even though a tag is there.
TEST(FileRowTest, PopupNeedsJavascriptToo) {
  PageOptions options = defaults();
  options.id3Popup = true;
  options.javascript = false;
  const Id3v1Tag tag = tagOf("T", "", "", "", "");
  EXPECT_EQ(buildFileRow("s.mp3", 1, facts(1234, &tag), options).linkLine, plainRow("", "s.mp3", "s.mp3", "1,234"));
}

TEST(FileRowTest, EachRowShowsOnlyItsOwnFacts) {
  PageOptions options = defaults();
  options.id3Popup = true;
  options.bitrate = true;
  // One builder serves both rows on purpose. The first row has a tag and a bitrate, the second has
  // neither, so anything kept from the first would show up in the second.
  FileRowBuilder builder;
  const Id3v1Tag tag = tagOf("T", "", "", "", "");
  // Copied into a string of its own, so the second build cannot change it before the checks.
  const std::string first = builder.build("a.mp3", 1, facts(1234, &tag, 128), options).linkLine;
  const std::string second = builder.build("b.mp3", 2, facts(1234, nullptr, std::nullopt), options).linkLine;
  EXPECT_NE(first.find("Title: T "), std::string::npos);
  EXPECT_NE(first.find("128bps"), std::string::npos);
  EXPECT_EQ(second, anchor("b.mp3") + kNoTag + "b.mp3" + std::string(kNonStandard) + "1,234</TD></TR>");
}

// The classic page lists any name ending in "mp3"; the modern page wants the extension.
TEST(Mp3NameTest, ClassicEndingAndModernExtension) {
  // The two functions are checked side by side because they differ only where the ending has no
  // dot before it.
  struct Case {
    std::string_view name;
    bool classic;
    bool modern;
  };
  // The names "amp3" and "mp3" pass the classic test but not the modern one, and a trailing blank
  // fails both. The literal with the accented letter is split in two because a hex escape takes in
  // every hex digit that follows, so the '3' would otherwise become part of the escape.
  const Case cases[] = {
      {"a.mp3", true, true},
      {"A.MP3", true, true},
      {".Mp3", true, true},
      {"amp3", true, false},
      {"mp3", true, false},
      {"\xC3\xA9mp3", true, false},
      {"a.mp3 ", false, false},
      {"a.mp4", false, false},
      {"a.m\xC3\xA9"
       "3",
       false, false},
      {"p3", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isMp3Name(c.name), c.classic) << c.name;
    EXPECT_EQ(hasMp3Extension(c.name), c.modern) << c.name;
  }
}

}  // namespace
}  // namespace mp3tohtml
