/*
 * Generates one classic page from files whose names and tags are full of markup, quotes, control
 * characters and ill-formed bytes, then reads it back as a browser would. SetUp does the whole run
 * and keeps the page twice: as its raw bytes and as a scan of the decoded text, with tags,
 * attributes and anchors. The tests share this result and check that links, visible names, row
 * structure and pop-up texts still mean what the files hold. Two helpers work out the expected
 * side: one turns a name into its visible text, the other undoes the escapes of the pop-up's
 * script string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/auto_html.h"
#include "generator/escape_name.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "support/generator_fakes.h"
#include "support/html_scan.h"
#include "support/page_fixture.h"
#include "support/temp_dir.h"
#include "text/codepage_1252.h"
#include "text/utf8.h"

namespace mp3tohtml {
namespace {

using testing::HtmlScan;

// Names a directory can hold that a page must neither break on nor run.
const std::vector<std::string> kHostileNames = {
    "<script>alert(1)<\\script>.mp3",
    "say \"hi\".mp3",
    "it's.mp3",
    "&amp;.mp3",
    "100% #1 what?.mp3",
    "two  spaces.html",
    "line\nbreak.mp3",
    "c1\xC2\x85"
    "control.mp3",
    "bad\xE9"
    "byte.mp3",
    "a\" onmouseover=\"alert(1).htm",
    "x'><img src=x onerror=alert(1)>.mp3",
};

// Each text would break something if copied raw. The entity turns into an apostrophe when the
// attribute is decoded, which would end the script string; the artist would be an element in the
// box; the single backslash would vanish in the script; the last field tries a backslash before
// the quote.
constexpr testing::TagText kHostileTag{"&#39;);alert(1);//", "<img src=x onerror=alert(1)>", "back\\slash", "20'4",
                                       "\\'); alert(2); ('"};

// The link text a browser shows for a name: C1 controls as U+FFFD, each ill-formed byte as its
// Windows-1252 character, everything else as itself.
std::string shownName(std::string_view name) {
  std::string out;
  for (std::size_t pos = 0; pos < name.size();) {
    const Utf8Step step = decodeUtf8At(name, pos);
    if (!step.valid) {
      // For an ill-formed step the value is the byte itself, so the E9 in the "bad" name shows as
      // é.
      const std::uint8_t byte = static_cast<std::uint8_t>(step.value);
      out += decodeWindows1252(std::span<const std::uint8_t>(&byte, 1));
    } else if (step.value >= 0x80 && step.value <= 0x9F) {
      // The bytes C2 85 are U+0085, inside the range 80 to 9F, so the "c1" name shows one U+FFFD
      // between its halves.
      appendUtf8(out, 0xFFFD);
    } else {
      out.append(name.substr(pos, step.length));
    }
    // Ill-formed steps must have a length of at least 1 as well, or the loop would not end.
    pos += step.length;
  }
  return out;
}

// The quoted message of "pop(3,'...');", with the script's escapes undone; fails the test when
// the string does not end exactly where the call ends.
std::string popupMessage(const std::string& handler) {
  const std::string open = "pop(3,'";
  EXPECT_EQ(handler.substr(0, open.size()), open) << handler;
  std::string message;
  std::size_t pos = open.size();
  for (; pos < handler.size() && handler[pos] != '\''; ++pos) {
    // Steps over the backslash and takes the next character as it is: two backslashes give one,
    // and an escaped quote does not end the loop.
    if (handler[pos] == '\\' && pos + 1 < handler.size()) ++pos;
    message.push_back(handler[pos]);
  }
  // If no closing quote was found, the rest is empty and this check fails.
  EXPECT_EQ(handler.substr(pos), "');") << handler;
  return message;
}

class HostilePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& name : kHostileNames)
      dir_.write(name, testing::mp3Bytes(testing::kHeader128, 400, &kHostileTag));
    PosixFileSystem fs;
    HeaderReadings header;
    state_.directory = dir_.path();
    ListResult listed = listFilesIn(fs, dir_.path());
    ASSERT_EQ(listed.error, "");
    // Makes sure the file system kept each name as a file of its own; the row counts in the tests
    // rest on it.
    ASSERT_EQ(listed.names.size(), kHostileNames.size());
    state_.listing.entries = std::move(listed.names);
    options_.markedExtensions.entries = {{"html", true}, {"htm", true}};
    options_.id3Popup = options_.bitrate = options_.fadeIn = true;
    // One name starts with an ampersand, which the skip rule would leave out, and the rows would
    // no longer match the names.
    options_.skipPartial = false;
    testing::MemoryPageFile page;
    testing::FixedClock clock(DateTime{});
    testing::RecordingShell shell;
    testing::RecordingMessages messages;
    NoProgress progress;
    const RunServices run{fs, clock};
    const AutoHtmlServices services{run, PageFiles{page}, shell, messages};
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can rely
    // on a committed page.
    ASSERT_TRUE(runAutoHtml(state_, options_, header, services, progress).written);
    bytes_ = *page.committed;
    // The page is Windows-1252. It is decoded before the scan so that attributes and texts can be
    // compared with UTF-8 strings.
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
    scan_ = testing::scanHtml(decodeWindows1252(raw));
  }

  testing::TempDir dir_;
  AppState state_;
  PageOptions options_;
  std::string bytes_;
  HtmlScan scan_;
};

TEST_F(HostilePageTest, EveryLinkPointsAtItsFileAndShowsItsName) {
  std::vector<testing::HtmlAnchor> rows;
  for (const auto& anchor : scan_.anchors) {
    // Rows are told apart by their class; the footer's link has none.
    if (anchor.tag.attributes.count("class") && anchor.tag.attributes.at("class") == "three") rows.push_back(anchor);
  }
  ASSERT_EQ(rows.size(), state_.listing.entries.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string_view name = state_.listing.entries[i];
    // The expected address takes the same way as the page's: escaped, encoded as Windows-1252,
    // then decoded as the scan was. Rows are matched to names by position, so they have to be in
    // list order.
    const std::string pageForm = encodeWindows1252(escapeName(name, true));
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(pageForm.data()), pageForm.size());
    EXPECT_EQ(rows[i].tag.attributes.at("href"), "/" + decodeWindows1252(raw)) << name;
    EXPECT_EQ(rows[i].text, shownName(name)) << name;
    // The exact list of attributes shows that no name closed its attribute and started another.
    // The name with its own onmouseover would otherwise add one.
    EXPECT_EQ(rows[i].tag.attributeOrder, (std::vector<std::string>{"class", "href", "onmouseover", "onmouseout"}))
        << name;
  }
}

TEST_F(HostilePageTest, NoNameOrTagAddsAnElement) {
  int scripts = 0;
  for (const auto& tag : scan_.tags) {
    EXPECT_NE(tag.name, "img");
    if (tag.name == "script") ++scripts;
  }
  EXPECT_EQ(scripts, 2);  // the pop-up script and the fade script
}

TEST_F(HostilePageTest, EveryRowIsTwoLines) {
  const std::size_t key = bytes_.find("Size in bytes</TD></TR>\r\n");
  const std::size_t footer = bytes_.find("</TABLE><P><CENTER>");
  // Both markers must exist before their positions are subtracted to cut out the rows.
  ASSERT_NE(key, std::string::npos);
  ASSERT_NE(footer, std::string::npos);
  const std::string rows = bytes_.substr(key, footer - key);
  std::size_t lines = 0;
  for (std::size_t p = rows.find("\r\n"); p != std::string::npos; p = rows.find("\r\n", p + 2)) ++lines;
  // The cut starts inside the line of the colour key, which adds one line end. With 11 names that
  // makes 1 + 2 * 11 = 23, so the line break in a name must not add another.
  EXPECT_EQ(lines, 1 + 2 * kHostileNames.size());
  EXPECT_EQ(rows.find('\n'), rows.find("\r\n") + 1);
}

TEST_F(HostilePageTest, TagTextStaysInsideThePopupString) {
  int checked = 0;
  for (const auto& anchor : scan_.anchors) {
    if (!anchor.tag.attributes.count("class")) continue;  // the footer's own link
    ++checked;
    EXPECT_EQ(anchor.tag.attributes.at("onmouseout"), "kill();");
    // The scan has already decoded the attribute's entities, so this is the script text a browser
    // would run.
    const std::string message = popupMessage(anchor.tag.attributes.at("onmouseover"));
    // The box's innerHTML: the tag's markup must arrive as text, not as elements.
    const HtmlScan inner = testing::scanHtml(message);
    for (const auto& tag : inner.tags) {
      EXPECT_TRUE(tag.name == "font" || tag.name == "td" || tag.name == "tr" || tag.name == "hr" || tag.name == "b")
          << tag.name;
    }
    // The second decoding, as the box does it. The title's &#39; is written &amp;amp;#39;, the
    // attribute makes it &amp;#39;, and here it is the tag's own text again.
    const std::string shown = testing::decodeEntities(message);
    EXPECT_NE(shown.find("Title: &#39;);alert(1);//"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Artist: <img src=x onerror=alert(1)>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Album: back\\slash"), std::string::npos) << shown;
  }
  // Without this count the loop could pass by finding no rows to check.
  EXPECT_EQ(checked, static_cast<int>(kHostileNames.size()));
}

}  // namespace
}  // namespace mp3tohtml
