/*
 * Checks the extended M3U text that PlaylistWriter produces and the title that playlistTitle picks
 * for an entry. The writer tests send their output to a page file held in memory, so that bytes,
 * number of writes and failures can all be compared. An entry goes through entry() into the
 * writer's buffer and reaches the file at flush() or once the buffer overflows. Two tables of
 * cases drive the parameterized tests, one for entries and one for titles.
 */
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
  std::string file;   // the name in the playlist's directory
  std::string lines;  // what follows "#EXTM3U\n"
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// message, instead of a dump of the struct's bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PlaylistEntryTest : public ::testing::TestWithParam<EntryCase> {};

// The expected text includes a "#EXTM3U" line that no call here asks for: the writer puts it ahead
// of the first entry by itself.
TEST_P(PlaylistEntryTest, WritesTwoLinesAnEntry) {
  testing::MemoryPageFile file;
  PlaylistWriter playlist(file);
  playlist.entry(GetParam().seconds, GetParam().text, GetParam().file);
  playlist.flush();
  ASSERT_TRUE(playlist.ok());
  EXPECT_EQ(file.pending, "#EXTM3U\n" + GetParam().lines);
}

// A missing or negative length becomes -1, while 0 stays 0. In the text each control turns into
// one blank, so "\r\n" gives two, and a lead byte without its continuation gives one U+FFFD and
// leaves the "(" after it alone. In the awkward name the colon stays raw behind "./". That literal
// is split before "c:d" because "\x85c" would be read as one longer hex escape.
const EntryCase kEntries[] = {
    {"KnownLength", 215, "Quiet Trio - Cafe Blues", "Caf\xC3\xA9 Blues.mp3",
     "#EXTINF:215,Quiet Trio - Cafe Blues\nCaf\xC3\xA9 Blues.mp3\n"},
    {"UnknownLength", std::nullopt, "a.mp3", "a.mp3", "#EXTINF:-1,a.mp3\na.mp3\n"},
    {"NegativeLengthIsUnknown", -5, "a.mp3", "a.mp3", "#EXTINF:-1,a.mp3\na.mp3\n"},
    {"ZeroLength", 0, "a.mp3", "a.mp3", "#EXTINF:0,a.mp3\na.mp3\n"},
    {"CommaInText", 3, "Me, Myself - I", "x.mp3", "#EXTINF:3,Me, Myself - I\nx.mp3\n"},
    // Every code point at which str.splitlines ends a line, and the other controls.
    {"LineBreaksAndControlsAsBlanks", 1,
     "a\nb\rc\r\nd\ve\ff\x1Cg\x1Dh\x1Ei\xC2\x85j\xE2\x80\xA8k\xE2\x80\xA9l\tm\x7Fn\x01o\xC2\x9Fp", "y.mp3",
     "#EXTINF:1,a b c  d e f g h i j k l m n o p\ny.mp3\n"},
    {"IllFormedTextAsReplacement", 1, "Bad\xFF\xC3(", "z.mp3", "#EXTINF:1,Bad\xEF\xBF\xBD\xEF\xBF\xBD(\nz.mp3\n"},
    // Separators that are no controls, and text a reader might take for markup, stay.
    {"LettersAndOtherSeparatorsKept", 1, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5\xE2\x80\x89#EXTINF:9,x", "e.mp3",
     "#EXTINF:1,\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5\xE2\x80\x89#EXTINF:9,x\ne.mp3\n"},
    // The entry is relative to the playlist, as raw as players read it on disk: no byte of a name
    // ends the line, starts a comment, a scheme, a query or a fragment, or reads as an escape.
    {"AddressOfEveryAwkwardByte", 1, "n",
     "#1 a\nb\r\x7F\xE9\xE2\x80\xA8\xC2\x85"
     "c:d?e%f\\g.mp3",
     "#EXTINF:1,n\n./%231 a%0Ab%0D%7F%E9%E2%80%A8%C2%85c:d%3Fe%25f%5Cg.mp3\n"},
    {"LeadingBlankKeptBehindTheDirectory", 1, "n", " lead.mp3", "#EXTINF:1,n\n./ lead.mp3\n"},
    {"EverythingElseRaw", 1, "n", "Az09-._~ !$&'()*+,;=@[]{}^`|<>\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5.mp3",
     "#EXTINF:1,n\nAz09-._~ !$&'()*+,;=@[]{}^`|<>\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5.mp3\n"},
};

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Entries, PlaylistEntryTest, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaylistWriterTest, RecognitionLineAfterEntriesAndOneWriteAtTheEnd) {
  testing::MemoryPageFile file;
  PlaylistWriter playlist(file);
  playlist.entry(1, "a", "a.mp3");
  playlist.entry(2, "b", "b.mp3");
  playlist.recognitionLine();
  // Two short entries and the recognition line fit in the buffer, so nothing has reached the file
  // before flush().
  EXPECT_EQ(file.writes, 0);
  playlist.flush();
  EXPECT_EQ(file.pending, "#EXTM3U\n#EXTINF:1,a\na.mp3\n#EXTINF:2,b\nb.mp3\n# <!-- mp3tohtml -->\n");
  EXPECT_TRUE(file.pending.ends_with(kPlaylistRecognitionEnding));
  EXPECT_EQ(file.writes, 1);
}

TEST(PlaylistWriterTest, AFailedWriteStopsEverything) {
  testing::MemoryPageFile file;
  file.failWriteAfter = 10;
  PlaylistWriter playlist(file);
  // A text as long as the whole buffer cannot fit beside the header and "#EXTINF:1,", so entry()
  // itself has to write, and the failure shows without a flush().
  const std::string longText(PlaylistWriter::kBufferSize, 'x');
  playlist.entry(1, longText, "a.mp3");
  EXPECT_FALSE(playlist.ok());
  EXPECT_EQ(playlist.error(), ": File too large");
  // The count is taken after the failure; it must stay the same through the three calls below,
  // flush() included.
  const int writes = file.writes;
  playlist.entry(1, "b", "b.mp3");
  playlist.recognitionLine();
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
  // No facts are passed as a null pointer; otherwise the pointer leads into the test parameter,
  // which outlives the call.
  const AudioFacts* audio = GetParam().audio ? &*GetParam().audio : nullptr;
  EXPECT_EQ(playlistTitle(audio, "file name.mp3", scratch), GetParam().expected);
}

// Artist and title are used only as a pair: with either one empty the file name stands in, and the
// tag that is present is dropped.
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
