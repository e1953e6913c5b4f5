/*
 * Checks how a file row turns a file name into a link address and a visible text, which follow
 * different rules. A FileRowBuilder is first given an address prefix and a choice between classic
 * and standard encoding, then builds a row whose link line is compared with the expected markup.
 * The marker tests show that marked extensions are matched against the encoded name, so the chosen
 * encoding can change whether a row is marked.
 */
#include <gtest/gtest.h>

#include <string>

#include "generator/layout/file_row.h"
#include "options/page_options.h"

namespace mp3tohtml {
namespace {

// The file name is raw UTF-8 or arbitrary bytes, while the prefix is already encoded and must
// reach the link unchanged.
struct AddressCase {
  const char* name;
  std::string file;
  std::string prefix;  // encoded, as the run hands it over
  bool standard;
  std::string link;  // the whole link line
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class FileRowAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(FileRowAddressTest, LinksTheEncodedPrefixAndName) {
  PageOptions options;
  // Only the MarkedBelowAPrefix case has a name that ends in one of these; the .mp3 names must
  // stay unmarked.
  options.markedExtensions.entries = {{"html", true}, {"htm", true}};
  FileRowBuilder builder;
  // Must come before build, which otherwise uses the classic encoding at the root.
  builder.setLinkAddress(GetParam().prefix, GetParam().standard);
  const RowFacts facts{1234, nullptr, false, {}};
  EXPECT_EQ(builder.build(GetParam().file, 1, facts, options).linkLine, GetParam().link);
}

// The text is passed in its final form, with markup characters already mapped. The size is fixed
// at 1,234 to agree with the length of 1234 in the test's facts.
std::string row(std::string_view href, std::string_view text) {
  return "<a class=\"three\" HREF=\"" + std::string(href) + "\">" + std::string(text) +
         "</A> </TD><TD ALIGN=RIGHT>1,234</TD></TR>";
}

// Classic encoding writes a space as '+', standard writes it as %20 and a real '+' as %2B.
// Standard escapes each byte outside the plain set by itself, so the lone byte 0xFF becomes %FF.
// In the text '&', '<', '>' and the newline become references, but a double quote stays as it is:
// %22 in the address, a bare quote on the page.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileRowAddressTest,
    ::testing::Values(
        AddressCase{"ClassicAtTheRoot", "My Song.mp3", "/", false, row("/My+Song.mp3", "My Song.mp3")},
        AddressCase{"ClassicBelowAPrefix", "My Song.mp3", "/music/", false, row("/music/My+Song.mp3", "My Song.mp3")},
        AddressCase{"StandardAtTheRoot", "My Song.mp3", "/", true, row("/My%20Song.mp3", "My Song.mp3")},
        AddressCase{"StandardBelowAnEncodedPrefix", "My Song.mp3", "/my%20music/caf%C3%A9/", true,
                    row("/my%20music/caf%C3%A9/My%20Song.mp3", "My Song.mp3")},
        AddressCase{"QuotesAndAccent", "Caf\xC3\xA9 & \"Co\".mp3", "/music/", true,
                    row("/music/Caf%C3%A9%20%26%20%22Co%22.mp3", "Caf\xC3\xA9 &amp; \"Co\".mp3")},
        AddressCase{"AngleBrackets", "<b>.mp3", "/", true, row("/%3Cb%3E.mp3", "&lt;b&gt;.mp3")},
        AddressCase{"PercentHashQuestionPlus", "100% #1?+.mp3", "/", true,
                    row("/100%25%20%231%3F%2B.mp3", "100% #1?+.mp3")},
        AddressCase{"NonLatin", "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1.mp3", "/", true,
                    row("/%E6%97%A5%E6%9C%AC%20%CE%B1.mp3", "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1.mp3")},
        AddressCase{"IllFormedByte", "bad\xFF.mp3", "/", true, row("/bad%FF.mp3", "bad\xFF.mp3")},
        AddressCase{"Newline", "line\nbreak.mp3", "/", true, row("/line%0Abreak.mp3", "line&#10;break.mp3")},
        AddressCase{"MarkedBelowAPrefix", "a b.html", "/music/", true,
                    "<font color=red>@</font>" + row("/music/a%20b.html", "a b.html")}));

struct MarkerCase {
  const char* name;
  std::string file;
  // Compared with the end of the encoded name, so an entry may itself contain an escape such as
  // "a%2Db".
  std::string entry;  // the one selected marked extension
  bool standard;
  bool marked;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class FileRowMarkerTailTest : public ::testing::TestWithParam<MarkerCase> {};

// The tails are those of the name as this page encodes it, never of the prefix.
TEST_P(FileRowMarkerTailTest, ComparesTheTailsOfTheNameAsEncoded) {
  PageOptions options;
  options.markedExtensions.entries = {{GetParam().entry, true}};
  FileRowBuilder builder;
  // The prefix contains "html" on purpose: for the name "readme" with the entry "html" a match
  // would have to come from the prefix.
  builder.setLinkAddress("/html/", GetParam().standard);
  const std::string& link = builder.build(GetParam().file, 1, RowFacts{1, nullptr, std::nullopt}, options).linkLine;
  // The marker stands directly before the anchor, so looking at the start of the line is enough.
  EXPECT_EQ(link.starts_with("<font color=red>@</font><a "), GetParam().marked) << link;
}

// In classic encoding "x.a-b" becomes "x.a%2Db". Its last three characters are "2Db", so the entry
// "a-b" fails, while its last five are "a%2Db", so that entry matches. Standard leaves the hyphen
// alone and both results swap.
INSTANTIATE_TEST_SUITE_P(Cases, FileRowMarkerTailTest,
                         ::testing::Values(MarkerCase{"HyphenRawInStandard", "x.a-b", "a-b", true, true},
                                           MarkerCase{"HyphenEscapedInClassic", "x.a-b", "a-b", false, false},
                                           MarkerCase{"EscapedHyphenOnlyInClassic", "x.a-b", "a%2Db", false, true},
                                           MarkerCase{"EscapedHyphenNotInStandard", "x.a-b", "a%2Db", true, false},
                                           MarkerCase{"SpaceAsPercentInStandard", "s.a b", "a%20b", true, true},
                                           MarkerCase{"SpaceAsPlusInClassic", "s.a b", "a+b", false, true},
                                           MarkerCase{"PrefixIsNoTail", "readme", "html", true, false}));

// No setLinkAddress call: the expected address has the root prefix, '+' for the space and %2D for
// the hyphen.
TEST(FileRowAddressTest, UntilSetTheAddressIsTheClassicOne) {
  PageOptions options;
  FileRowBuilder builder;
  EXPECT_EQ(builder.build("a b-c.mp3", 1, RowFacts{1234, nullptr, std::nullopt}, options).linkLine,
            row("/a+b%2Dc.mp3", "a b-c.mp3"));
}

}  // namespace
}  // namespace mp3tohtml
