#include "generator/playlist_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "metadata/audio_facts.h"
#include "support/generator_fakes.h"

namespace mp3tohtml {
namespace {

struct EntryCase {
  const char* name;
  std::optional<int> seconds;
  std::string text;
  std::string address;
  std::string lines;  // what follows "#EXTM3U\n"
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PlaylistEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PlaylistEntryTest, WritesTwoLinesAnEntry) {
  testing::MemoryPageFile file;
  PlaylistWriter playlist(file);
  playlist.entry(GetParam().seconds, GetParam().text, GetParam().address);
  playlist.flush();
  ASSERT_TRUE(playlist.ok());
  EXPECT_EQ(file.pending, "#EXTM3U\n" + GetParam().lines);
}

const EntryCase kEntries[] = {
    {"KnownLength", 215, "Quiet Trio - Cafe Blues", "/Caf%C3%A9%20Blues.mp3",
     "#EXTINF:215,Quiet Trio - Cafe Blues\n/Caf%C3%A9%20Blues.mp3\n"},
    {"UnknownLength", std::nullopt, "a.mp3", "/a.mp3", "#EXTINF:-1,a.mp3\n/a.mp3\n"},
    {"NegativeLengthIsUnknown", -5, "a.mp3", "/a.mp3", "#EXTINF:-1,a.mp3\n/a.mp3\n"},
    {"ZeroLength", 0, "a.mp3", "/a.mp3", "#EXTINF:0,a.mp3\n/a.mp3\n"},
    {"CommaInText", 3, "Me, Myself - I", "/x.mp3", "#EXTINF:3,Me, Myself - I\n/x.mp3\n"},
    {"LineBreaksAndTabsAsBlanks", 1, "One\r\nTwo\tThree\x7F" "Four\xC2\x85" "Five", "/y.mp3",
     "#EXTINF:1,One  Two Three Four Five\n/y.mp3\n"},
    {"IllFormedTextAsReplacement", 1, "Bad\xFF\xC3(", "/z.mp3", "#EXTINF:1,Bad\xEF\xBF\xBD\xEF\xBF\xBD(\n/z.mp3\n"},
    {"LettersKept", 1, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5", "/\xC3\xA9.mp3",
     "#EXTINF:1,\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5\n/\xC3\xA9.mp3\n"},
    // A classic address keeps a name's raw bytes; those that would split the line or break the
    // UTF-8 go as the percent-escapes a server decodes back to the name.
    {"AddressControlsAndBadBytesEscaped", 1, "n", "/a\nb\r\x7F\xE9.mp3", "#EXTINF:1,n\n/a%0Ab%0D%7F%E9.mp3\n"},
};

INSTANTIATE_TEST_SUITE_P(Entries, PlaylistEntryTest, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaylistWriterTest, CommentAfterEntriesAndOneWriteAtTheEnd) {
  testing::MemoryPageFile file;
  PlaylistWriter playlist(file);
  playlist.entry(1, "a", "/a.mp3");
  playlist.entry(2, "b", "/b.mp3");
  playlist.comment("<!-- mp3tohtml -->");
  EXPECT_EQ(file.writes, 0);
  playlist.flush();
  EXPECT_EQ(file.pending, "#EXTM3U\n#EXTINF:1,a\n/a.mp3\n#EXTINF:2,b\n/b.mp3\n# <!-- mp3tohtml -->\n");
  EXPECT_EQ(file.writes, 1);
}

TEST(PlaylistWriterTest, AFailedWriteStopsEverything) {
  testing::MemoryPageFile file;
  file.failWriteAfter = 10;
  PlaylistWriter playlist(file);
  const std::string longText(PlaylistWriter::kBufferSize, 'x');
  playlist.entry(1, longText, "/a.mp3");
  EXPECT_FALSE(playlist.ok());
  EXPECT_EQ(playlist.error(), ": File too large");
  const int writes = file.writes;
  playlist.entry(1, "b", "/b.mp3");
  playlist.flush();
  EXPECT_EQ(file.writes, writes);
}

struct TitleCase {
  const char* name;
  std::optional<AudioFacts> audio;
  std::string expected;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

AudioFacts tagged(std::string artist, std::string title) {
  AudioFacts audio;
  audio.artist = std::move(artist);
  audio.title = std::move(title);
  return audio;
}

class PlaylistTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(PlaylistTitleTest, ArtistAndTitleOrTheName) {
  std::string scratch;
  const AudioFacts* audio = GetParam().audio ? &*GetParam().audio : nullptr;
  EXPECT_EQ(playlistTitle(audio, "file name.mp3", scratch), GetParam().expected);
}

const TitleCase kTitles[] = {
    {"NoFacts", std::nullopt, "file name.mp3"},
    {"Both", tagged("Quiet Trio", "Cafe Blues"), "Quiet Trio - Cafe Blues"},
    {"ArtistOnly", tagged("Quiet Trio", ""), "file name.mp3"},
    {"TitleOnly", tagged("", "Cafe Blues"), "file name.mp3"},
};

INSTANTIATE_TEST_SUITE_P(Titles, PlaylistTitleTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
