/*
 * Runs a complete generation over a fixture directory on the real file system and compares the
 * committed page byte for byte. The harness lists the directory, the case then changes the state
 * and options, and the run follows, so each case differs from the others only in its settings.
 * Expected pages are joined from shared blocks in page order, which makes an omitted, extra or
 * misplaced block fail the comparison.
 */
#include "generator/run/generate_index_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "generation_harness.h"

namespace mp3tohtml {
namespace {

using namespace runtest;

// The whole page for option sets over the fixture directory.
struct PageCase {
  const char* name;
  // Gets the application state as well as the options, since the page texts live in the state.
  std::function<void(AppState&, PageOptions&)> change;
  std::string page;
  std::uint64_t rows;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class WholePageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(WholePageTest, WritesExactlyThesebytes) {
  testing::TempDir dir;
  // The files must be there before the harness lists the directory.
  makeFixture(dir);
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  // Has to run after the listing and before the run, so that the run sees the changed settings.
  GetParam().change(h.state, h.options);
  const GenerationResult result = h.run();
  ASSERT_TRUE(result.written) << result.error;
  // ASSERT ends the test here if nothing was committed; the next line dereferences the optional.
  ASSERT_TRUE(h.page.committed.has_value());
  EXPECT_EQ(*h.page.committed, GetParam().page);
  EXPECT_EQ(result.rows, GetParam().rows);
}

// clang-format off
const PageCase kPages[] = {
    {"Defaults", [](AppState&, PageOptions&) {},
     kStart + kBodyFadeOut + kFade + kStyleDefault + kHeading + kKeyGreen + kDefaultRows + kFooter + kCreated + kEnd, 4},
    {"EverythingOn",
     [](AppState&, PageOptions& o) {
       // Fade-out is on by default, so adding fade-in gives the BODY tag both handlers.
       o.fadeIn = o.id3Popup = o.bitrate = o.marquee = true;
       o.hoverColour = HoverColour::blue;
       o.linkColour = LinkColour::red;
       o.tableKeyColour = TableKeyColour::blue;
     },
     kStart + kBodyBoth + kPopup + kFade + kStyleRedBlue + kHeading + kTopMarquee + kKeyBlue + kAllOnRows + kFooter +
         kCreated + kEnd,
     4},
    {"BareWithBottomMarquee",
     [](AppState& s, PageOptions& o) {
       // Empty title, heading and footer shorten the page: the bare "<HTML>" replaces the title
       // line and "</TABLE>" stands alone.
       s.texts = PageTexts{"", "", ""};
       // Turning skipPartial off lets one more file into the list, hence five rows here against
       // four elsewhere.
       o.javascript = o.css = o.commas = o.creationTime = o.skipPartial = false;
       // Fade-in and popups are switched on although scripts are off, and the expected page must
       // show no trace of either.
       o.fadeIn = o.id3Popup = o.marquee = true;
       o.marqueePosition = MarqueePosition::bottom;
       o.marqueeText = "Bye *now*";
     },
     "<HTML>\r\n<BODY>\r\n<TABLE BORDER=10% PADDING=0%>\r\n" + kKeyGreen + kBareRows +
         "</TABLE>\r\n<P><MARQUEE>Bye *now*</MARQUEE><P>\r\n" + kEnd,
     5},
    {"PopupsWithoutFades",
     [](AppState&, PageOptions& o) {
       // Without fades the fade block goes but the popup block stays, so the two depend on
       // separate options.
       o.fadeOut = false;
       o.id3Popup = true;
       o.css = false;
     },
     kStart + "<BODY>\r\n" + kPopup + kHeading + kKeyGreen +
         number(1) + "<a class=\"three\" HREF=\"/Caf%E9+Blues.mp3\"" + kCafePopup +
         "Caf\xE9 Blues.mp3</A> </TD><TD ALIGN=RIGHT>1,234</TD></TR>\r\n" + number(2) +
         "<font color=red>@</font><a class=\"three\" HREF=\"/notes.htm\"" + noTag("18") +
         "notes.htm</A> </TD><TD ALIGN=RIGHT>18</TD></TR>\r\n" + number(3) + "<a class=\"three\" HREF=\"/Odd+Rate.MP3\"" +
         noTag("20,000") + "Odd Rate.MP3</A> </TD><TD ALIGN=RIGHT>20,000</TD></TR>\r\n" + number(4) +
         "<a class=\"three\" HREF=\"/readme.txt\"" + noTag("6") + "readme.txt</A> </TD><TD ALIGN=RIGHT>6</TD></TR>\r\n" +
         kFooter + kCreated + kEnd,
     4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(OptionSets, WholePageTest, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
