// The details panel with the stream's own facts (--accurate-info): bitrate and sampling rate
// from the stream when it was read, the tag boxes from its tag when there is no ID3v1 tag.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/details_panel.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "support/forwarding_file_system.h"
#include "support/mp3_fixtures.h"
#include "support/page_fixture.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

// The real files, with made-up stream facts for some names when the stream is asked for.
class MadeUpStreams final : public testing::ForwardingFileSystem {
 public:
  explicit MadeUpStreams(std::map<std::string, AudioFacts> streams) : streams_(std::move(streams)) {}
  // The base class reads the real file first and only the audio part is replaced, so head bytes
  // and ID3v1 tag still come from disk. The name is noted after the early return, so asked holds
  // just the names whose stream was wanted.
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override {
    FileFacts facts = ForwardingFileSystem::readFacts(directory, name, wanted);
    if (!wanted.audio) return facts;
    asked.insert(std::string(name));
    const auto found = streams_.find(std::string(name));
    if (found != streams_.end()) facts.audio = found->second;
    return facts;
  }
  std::set<std::string> asked;

 private:
  std::map<std::string, AudioFacts> streams_;
};

// hasTextTag is worked out before the strings are moved from, as their contents can't be relied on
// afterwards. Four empty strings, as for mpeg2.mp3, leave it false.
AudioFacts stream(int kbps, int hz, std::string title, std::string artist, std::string album, std::string year) {
  AudioFacts audio;
  audio.bitrateKbps = kbps;
  audio.sampleRateHz = hz;
  audio.hasTextTag = !title.empty() || !artist.empty() || !album.empty() || !year.empty();
  audio.title = std::move(title);
  audio.artist = std::move(artist);
  audio.album = std::move(album);
  audio.year = std::move(year);
  return audio;
}

// Fills the text up with spaces to 30 characters, the width of an ID3v1 text field: "The Rails"
// has 9 and gets 21. The text must not be longer than 30, since the unsigned subtraction would
// wrap to a huge count.
std::string padded(const std::string& text) { return text + std::string(30 - text.size(), ' '); }

// First four bytes, some frame bytes, an ID3v1 tag when given.
std::string fileBytes(std::string_view head, const testing::TagText* tag = nullptr) {
  // The 300 zero bytes fill the last 128 bytes of an untagged file, where an ID3v1 tag would
  // stand, so nothing there can be taken for one.
  std::string bytes = std::string(head) + std::string(300, '\0');
  return tag ? bytes + testing::id3v1Bytes(*tag) : bytes;
}

const testing::TagText kOldTag{"Old Title", "Old Band", "Old Album", "1990", ""};

struct PanelCase {
  const char* name;
  const char* file;
  bool accurateInfo;
  std::string bitrate, frequency;
  bool hasTag;
  std::string artist, title, album, year;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class AccurateDetailsPanelTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(AccurateDetailsPanelTest, ShowsTheStreamWhereItWasReadAndTheClassicReadingElsewhere) {
  const PanelCase& c = GetParam();
  testing::TempDir dir;
  dir.write("id3v2.mp3", fileBytes("ID3\x04"));
  dir.write("mpeg2.mp3", fileBytes("ID3\x04"));
  dir.write("tagged.mp3", fileBytes("\xFF\xFB\x90\x64", &kOldTag));
  dir.write("garbage.mp3", fileBytes("ID3\x04"));
  dir.write("clip.wav", fileBytes("RIFF"));
  // garbage.mp3 has no entry here and is the .mp3 name without a stream. clip.wav does have one,
  // whose 1411 and 44100 would show up in the boxes if the panel asked for it.
  MadeUpStreams files({
      {"id3v2.mp3", stream(190, 44100, "Night Train", "The Rails", "Stations", "1999")},
      {"mpeg2.mp3", stream(48, 22050, "", "", "", "")},
      {"tagged.mp3", stream(192, 48000, "New Title", "New Band", "", "")},
      {"clip.wav", stream(1411, 44100, "Not asked", "", "", "")},
  });
  HeaderReadings header;
  AppState state;
  state.directory = dir.path();
  state.listing.entries = files.listFiles(dir.path()).names;
  PageOptions options;
  options.advanced.accurateInfo = c.accurateInfo;
  DetailsPanel panel;
  // The index is searched by name, so the order of the listing doesn't matter. The loop has no
  // bound: each case's file must be among those written above.
  std::size_t index = 0;
  while (state.listing.entries[index] != std::string_view(c.file)) ++index;

  showFileDetails(state, panel, options, header, files, index);
  EXPECT_EQ(panel.name, c.file);
  EXPECT_EQ(bitrateBoxText(panel), c.bitrate);
  EXPECT_EQ(frequencyBoxText(panel), c.frequency);
  EXPECT_EQ(panel.hasTag, c.hasTag);
  EXPECT_EQ(panel.artist, c.artist);
  EXPECT_EQ(panel.title, c.title);
  EXPECT_EQ(panel.album, c.album);
  EXPECT_EQ(panel.year, c.year);
  // Only the chosen file's stream may be read, and only for an .mp3 name with the option on.
  // Comparing the whole set also catches a read of one of the other files.
  const bool streamAsked = c.accurateInfo && std::string_view(c.file).ends_with(".mp3");
  EXPECT_EQ(files.asked, streamAsked ? std::set<std::string>{c.file} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Files, AccurateDetailsPanelTest,
    ::testing::Values(PanelCase{"Id3v2", "id3v2.mp3", true, "190bps", "44100Hz", true, "The Rails", "Night Train",
                                "Stations", "1999"},
                      PanelCase{"Id3v2Classic", "id3v2.mp3", false, "Opps", "44100Hz", false, "", "", "", ""},
                      // 48 kbit/s measured is real; a stream without text fields leaves the boxes empty.
                      PanelCase{"Mpeg2", "mpeg2.mp3", true, "48bps", "22050Hz", false, "", "", "", ""},
                      // The ID3v2 field where there is one, else the ID3v1 field.
                      PanelCase{"Id3v2BeforeId3v1", "tagged.mp3", true, "192bps", "48000Hz", true, "New Band",
                                "New Title", "Old Album", "1990"},
                      PanelCase{"NoStream", "garbage.mp3", true, "Opps", "44100Hz", false, "", "", "", ""},
                      // The classic decoding of "RIFF", as without the option.
                      PanelCase{"NotAnMp3Name", "clip.wav", true, "56bps", "48000Hz", false, "", "", "", ""}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

// End to end: a lame stream behind an ID3v2 tag, read by TagLib through the panel's file system.
TEST(AccurateDetailsPanelTest, ARealStreamThroughTagLib) {
  testing::TempDir dir;
  const std::string path = testing::encodeNoise(dir, "song.mp3", {"-b", "128"});
  testing::writeId3Tags(path, {"-2", "-t", "Night Train", "-a", "The Rails"});
  ASSERT_EQ(::unlink((path + ".wav").c_str()), 0);
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  HeaderReadings header;
  AppState state;
  state.directory = dir.path();
  state.listing.entries = listFilesIn(files, dir.path()).names;
  PageOptions options;
  options.advanced.accurateInfo = true;
  DetailsPanel panel;
  showFileDetails(state, panel, options, header, files, 0);
  EXPECT_EQ(bitrateBoxText(panel), "128bps");
  EXPECT_EQ(frequencyBoxText(panel), "44100Hz");
  EXPECT_TRUE(panel.hasTag);
  EXPECT_EQ(panel.artist, "The Rails");
  EXPECT_EQ(panel.title, "Night Train");
  EXPECT_EQ(panel.album, "");
  EXPECT_EQ(panel.year, "");
}

// A UTF-8 page's boxes show the ID3v1 tag's letters and apostrophes, which the classic cleaning
// drops or blanks the field for.
TEST(AccurateDetailsPanelTest, AUtf8PageShowsTheId3v1TagAsItIs) {
  const testing::TagText tag{"Caf\xE9 It's \x93Live\x94", "Bj\xF6rk", "", "1997", ""};
  struct Case {
    bool utf8;
    std::string title, artist;
  };
  for (const Case& c : {Case{true, "Café It's “Live”", "Björk"}, Case{false, padded(""), padded("Bjrk")}}) {
    testing::TempDir dir;
    dir.write("v1.mp3", fileBytes("\xFF\xFB\x90\x64", &tag));
    MadeUpStreams files({});
    HeaderReadings header;
    AppState state;
    state.directory = dir.path();
    state.listing.entries = files.listFiles(dir.path()).names;
    PageOptions options;
    options.advanced.utf8 = c.utf8;
    DetailsPanel panel;
    showFileDetails(state, panel, options, header, files, 0);
    EXPECT_TRUE(panel.hasTag);
    EXPECT_EQ(panel.title, c.title) << c.utf8;
    EXPECT_EQ(panel.artist, c.artist) << c.utf8;
    EXPECT_TRUE(files.asked.empty());
  }
}

}  // namespace
}  // namespace mp3tohtml
