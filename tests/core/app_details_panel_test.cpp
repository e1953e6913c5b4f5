/*
 * Checks what the details panel shows when entries of the file list are clicked, one after
 * another, on real files in a temporary directory. The fixture writes small songs whose first
 * bytes and tags differ, lists them, and click() passes the entry's index to showFileDetails().
 * State, panel and header readings live as long as one test, so a later click can show what an
 * earlier one left behind. Several tests depend on that: they click one file first and then look
 * at which boxes changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/auto_html.h"
#include "app/details_panel.h"
#include "app/play_file.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "support/generator_fakes.h"
#include "support/page_fixture.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

// First bytes, some audio bytes, then an ID3v1 tag when a title is given.
std::string song(const std::string& head, const std::string& title = {}, const std::string& artist = {},
                 const std::string& album = {}, const std::string& year = {}) {
  std::string bytes = head + std::string(200, '\0');
  // An empty title means no tag at all, whatever the other fields hold.
  if (title.empty()) return bytes;
  return bytes + testing::id3v1Bytes({title, artist, album, year, ""});
}

const std::string k128At44100 = "\xff\xfb\x90\x64";  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
// The upper half of the third byte is the bitrate index; 0 there means "free". The sample rate
// bits are the same as in k128At44100, so the frequency still reads 44100.
const std::string kFreeBitrate = "\xff\xfb\x00\x64";
// Read as if it were a frame header, the third byte "3" is 0x33: bitrate index 3, which is 48
// kbit/s in the MPEG-1 Layer III table.
const std::string kId3v2Start = "ID3\x03";

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count.
std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

class DetailsPanelTest : public ::testing::Test {
 protected:
  DetailsPanelTest() {
    dir.write("Tom & Jerry-Live.mp3", song(k128At44100, "Cartoon", "Tom", "Chase", "1940"));
    dir.write("free.mp3", song(kFreeBitrate));
    dir.write("id3v2.mp3", song(kId3v2Start, "Tagged"));
    dir.write("plain.mp3", song(k128At44100));
    dir.write("quote.mp3", song(k128At44100, "It's here", "Band", "Album", "2001"));
    dir.write("song.mp3", song(k128At44100, "Morning Song", "The Larks", "Daybreak", "2004"));
    dir.write("x_y.mp3", song(kFreeBitrate, "Other", "Other", "Other", "1999"));
    // The directory ends in "/" here although the listing is read from the path without it; names
    // are appended to it directly, as the play test shows.
    state.directory = dir.path() + "/";
    state.listing.directory = state.directory;
    state.listing.entries = listFilesIn(files, dir.path()).names;
  }
  // Looks the position up by name, since the listing decides the order and listVanished() can
  // shift it. An unknown name throws, which fails the test instead of clicking a wrong entry.
  std::size_t indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < state.listing.entries.size(); ++i) {
      if (state.listing.entries[i] == name) return i;
    }
    throw std::runtime_error("no entry " + name);
  }
  void click(const std::string& name) { showFileDetails(state, panel, options, header, files, indexOf(name)); }
  // An entry in the list whose file is gone by the time it is clicked.
  void listVanished(const std::string& name) {
    // The file has to exist while the directory is listed; the removal afterwards leaves the entry
    // in the list without a file behind it. A failed removal is fatal only in this function, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    dir.write(name, "");
    state.listing.entries = listFilesIn(files, dir.path()).names;
    ASSERT_EQ(std::remove(dir.file(name).c_str()), 0);
  }

  testing::TempDir dir;
  PosixFileSystem files;
  // Keeps the fields decoded last, across clicks and across an "Auto HTML" run.
  HeaderReadings header;
  AppState state;
  PageOptions options;
  DetailsPanel panel;
};

TEST_F(DetailsPanelTest, ATaggedSongFillsEveryBoxWithTheTagFieldsPadded) {
  click("song.mp3");
  EXPECT_EQ(state.indexCount, indexOf("song.mp3") + 1);
  EXPECT_EQ(state.directoryShown, state.directory);
  EXPECT_EQ(addressBoxText(panel), "/song.mp3");
  EXPECT_EQ(panel.name, "song.mp3");
  // 4 header bytes, 200 zero bytes and the 128 bytes of the ID3v1 tag make 332.
  EXPECT_EQ(sizeBoxText(panel), "332");
  EXPECT_EQ(bitrateBoxText(panel), "128bps");
  EXPECT_EQ(frequencyBoxText(panel), "44100Hz");
  EXPECT_TRUE(panel.hasTag);
  EXPECT_EQ(panel.artist, padded("The Larks", 30));
  EXPECT_EQ(panel.title, padded("Morning Song", 30));
  EXPECT_EQ(panel.album, padded("Daybreak", 30));
  EXPECT_EQ(panel.year, "2004");
}

TEST_F(DetailsPanelTest, TheFirstEntryShowsPositionOne) {
  // "free.mp3" comes before "Tom & Jerry-Live.mp3" because the list order ignores case; positions
  // count from one.
  click("free.mp3");
  EXPECT_EQ(state.indexCount, 1u);
}

TEST_F(DetailsPanelTest, AnUnderscoreAnywhereGivesNameErrorAndKeepsTheEarlierFile) {
  click("song.mp3");
  // A copy, as the next click works on the same panel object.
  const DetailsPanel before = panel;
  click("x_y.mp3");
  EXPECT_EQ(addressBoxText(panel), "Name Error");
  // The position moves to the refused file while the other boxes stay with song.mp3.
  EXPECT_EQ(state.indexCount, indexOf("x_y.mp3") + 1);
  EXPECT_EQ(panel.name, before.name);
  EXPECT_EQ(sizeBoxText(panel), sizeBoxText(before));
  EXPECT_EQ(bitrateBoxText(panel), bitrateBoxText(before));
  EXPECT_EQ(panel.artist, before.artist);
  EXPECT_TRUE(panel.hasTag);
}

TEST_F(DetailsPanelTest, WithTheOptionOffTheAmpersandStaysInTheAddress) {
  options.skipPartial = false;
  click("Tom & Jerry-Live.mp3");
  EXPECT_EQ(addressBoxText(panel), "/Tom+&+Jerry%2DLive.mp3");
  EXPECT_EQ(panel.name, "Tom & Jerry-Live.mp3");
}

TEST_F(DetailsPanelTest, WithTheOptionOnTheAmpersandIsANameError) {
  click("Tom & Jerry-Live.mp3");
  EXPECT_EQ(addressBoxText(panel), "Name Error");
  EXPECT_EQ(panel.name, "");
  // No file was shown yet: no "Opps", no bare "Hz".
  EXPECT_EQ(bitrateBoxText(panel), "");
  EXPECT_EQ(frequencyBoxText(panel), "");
}

struct OppsCase {
  const char* name;
  const char* file;
};

void PrintTo(const OppsCase& c, std::ostream* os) { *os << c.name; }

// DetailsPanelTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class OppsTest : public DetailsPanelTest, public ::testing::WithParamInterface<OppsCase> {};

TEST_P(OppsTest, ShowsOpps) {
  click(GetParam().file);
  EXPECT_EQ(bitrateBoxText(panel), "Opps");
}

INSTANTIATE_TEST_SUITE_P(Bitrates, OppsTest,
                         ::testing::Values(OppsCase{"Id3v2StartDecodesAs48", "id3v2.mp3"},
                                           OppsCase{"FreeBitrateDecodesAs0", "free.mp3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailsPanelTest, AFileWithoutTagUnchecksAndEmptiesTheTagBoxes) {
  // Fills the tag boxes first; on a fresh panel they would be empty anyway.
  click("song.mp3");
  click("plain.mp3");
  EXPECT_FALSE(panel.hasTag);
  EXPECT_EQ(panel.artist, "");
  EXPECT_EQ(panel.title, "");
  EXPECT_EQ(panel.album, "");
  EXPECT_EQ(panel.year, "");
}

TEST_F(DetailsPanelTest, AFieldTheReaderBlankedShowsAsSpacesWithTheTagChecked) {
  click("quote.mp3");
  EXPECT_TRUE(panel.hasTag);
  // The title "It's here" holds an apostrophe and comes back as 30 spaces, while the artist beside
  // it is kept. Blank is not the same as the empty text of a file without a tag.
  EXPECT_EQ(panel.title, std::string(30, ' '));
  EXPECT_EQ(panel.artist, padded("Band", 30));
}

TEST_F(DetailsPanelTest, AVanishedFileShowsNameAndAddressAndAnEmptySize) {
  click("song.mp3");
  ASSERT_NO_FATAL_FAILURE(listVanished("gone.mp3"));
  click("gone.mp3");
  EXPECT_EQ(panel.name, "gone.mp3");
  EXPECT_EQ(addressBoxText(panel), "/gone.mp3");
  EXPECT_EQ(sizeBoxText(panel), "");
  EXPECT_EQ(bitrateBoxText(panel), "128bps");  // the decoder keeps the earlier file's fields
  EXPECT_EQ(frequencyBoxText(panel), "44100Hz");
  EXPECT_FALSE(panel.hasTag);
}

TEST_F(DetailsPanelTest, NothingDecodedYetShowsOppsAndABareHz) {
  ASSERT_NO_FATAL_FAILURE(listVanished("gone.mp3"));
  click("gone.mp3");
  // Compare the name error on a fresh panel, where both boxes are empty: here a file is shown, but
  // no header was ever decoded for it.
  EXPECT_EQ(bitrateBoxText(panel), "Opps");
  EXPECT_EQ(frequencyBoxText(panel), "Hz");
}

// The panel and "Auto HTML" share the readings: a file that cannot be read afterwards shows what
// the run decoded last (x_y.mp3's free bitrate), not the file clicked before the run.
TEST_F(DetailsPanelTest, AfterAutoHtmlAVanishedFileShowsTheRunsLastReadings) {
  click("song.mp3");
  ASSERT_EQ(bitrateBoxText(panel), "128bps");
  ASSERT_NO_FATAL_FAILURE(listVanished("gone.mp3"));
  options.bitrate = true;
  testing::MemoryPageFile page;
  testing::FixedClock clock{DateTime{}};
  testing::RecordingShell shell;
  testing::RecordingMessages messages;
  const RunServices run{files, clock};
  const AutoHtmlServices services{run, PageFiles{page}, shell, messages};
  NoProgress progress;
  // A run that wrote no page would make the readings checked below meaningless, so the test stops
  // there.
  ASSERT_TRUE(runAutoHtml(state, options, header, services, progress).written);
  click("gone.mp3");
  EXPECT_EQ(bitrateBoxText(panel), "Opps");
  // The free bitrate header still carries a valid sample rate, so only the bitrate box shows
  // "Opps".
  EXPECT_EQ(frequencyBoxText(panel), "44100Hz");
}

TEST_F(DetailsPanelTest, WhileSearchingOnlyTheDirectoryIsShownAgain) {
  click("song.mp3");
  const DetailsPanel before = panel;
  const std::optional<std::uint64_t> count = state.indexCount;
  // While busy is set, a click puts the directory text back and leaves position and panel alone.
  state.busy = true;
  state.directoryShown = "typed";
  click("plain.mp3");
  EXPECT_EQ(state.directoryShown, state.directory);
  EXPECT_EQ(state.indexCount, count);
  EXPECT_EQ(panel.name, before.name);
  EXPECT_TRUE(panel.hasTag);
}

TEST_F(DetailsPanelTest, PlayOpensTheSelectedFileAndNothingWithoutSelection) {
  testing::RecordingShell shell;
  // Nothing has been clicked yet, so there is no selection to open.
  playSelectedFile(state, shell);
  EXPECT_TRUE(shell.files.empty());
  click("song.mp3");
  state.directoryShown = "typed";
  playSelectedFile(state, shell);
  EXPECT_EQ(state.directoryShown, state.directory);
  EXPECT_EQ(shell.files, std::vector<std::string>{dir.path() + "/song.mp3"});
}

}  // namespace
}  // namespace mp3tohtml
