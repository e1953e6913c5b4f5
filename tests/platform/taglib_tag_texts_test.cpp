// The texts TagLib gives the modern page: each decoded as its tag's encoding says, every letter
// and apostrophe kept, the genre by its name; and the file's time from the stat that measured it.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <utime.h>

#include "platform/posix/posix_file_system.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "support/id3v2_fixtures.h"
#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

// Asks for the audio facts alone; the tests that use it look at nothing else.
constexpr FactsWanted kAudio{.head = false, .tail = false, .audio = true};

// Goes through readFacts instead of calling the reader directly, so the texts compared are the
// ones the file system hands on. The reader is declared first because `files` is given its address
// and must not outlive it. A file without audio facts throws with its name, so no test
// dereferences an empty optional.
AudioFacts audioOf(const TempDir& dir, std::string_view name) {
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts(name, kAudio);
  if (!facts.audio) throw std::runtime_error("TagLib read nothing of " + std::string(name));
  return *facts.audio;
}

// An ID3v1 tag of Latin-1 bytes, genre 17.
std::string latin1Id3v1(std::string_view title, std::string_view artist, std::string_view album) {
  // ID3v1 fields have fixed widths: a longer text is cut, a shorter one filled with zeros, so that
  // the fields behind it keep their offsets.
  const auto field = [](std::string_view text, std::size_t width) {
    std::string bytes(text.substr(0, width));
    bytes.resize(width, '\0');
    return bytes;
  };
  // 3 + 3 * 30 + 4 + 30 + 1 = 128 bytes, the exact length of an ID3v1 tag; the last byte, 0x11, is
  // genre 17.
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + "1987" + field("", 30) + '\x11';
}

TEST(TaglibTagTextsTest, Id3v1IsLatin1AndItsGenreANumberNamed) {
  TempDir dir;
  const std::string path = testing::encodeSilence(dir, "v1.mp3", {"-b", "128"});
  // The tag has to be the very end of the file, where ID3v1 is looked for. The audio is read in
  // full before write replaces the file of the same name.
  dir.write("v1.mp3", testing::readFile(path) + latin1Id3v1("Don't Stop", "Caf\xE9 \xDCn\xEF", "\xC5ngstr\xF6m"));
  const AudioFacts audio = audioOf(dir, "v1.mp3");
  EXPECT_EQ(audio.title, "Don't Stop");
  EXPECT_EQ(audio.artist, "Caf\u00e9 \u00dcn\u00ef");
  EXPECT_EQ(audio.album, "\u00c5ngstr\u00f6m");
  EXPECT_EQ(audio.year, "1987");
  EXPECT_EQ(audio.genre, "Rock");
}

TEST(TaglibTagTextsTest, Id3v2TextsAreDecodedByTheirEncodingByte) {
  using testing::id3Frame;
  // UTF-16 with its byte order mark, little-endian: "Beyoncé".
  const std::string utf16 = std::string("\x01\xFF\xFE", 3) + std::string("B\0e\0y\0o\0n\0c\0\xE9\0", 14);
  // Three encodings in one tag: a reader that decoded every frame alike would get at least one
  // text wrong.
  const std::string body = id3Frame(4, "TIT2", testing::utf8Text("\u00dcn\u00efcode \u2019quoted\u2019")) +
                           id3Frame(4, "TPE1", utf16) + id3Frame(4, "TALB", testing::latin1Text("Caf\xE9")) +
                           id3Frame(4, "TCON", testing::latin1Text("17"));
  TempDir dir;
  const std::string path = testing::encodeSilence(dir, "raw.mp3", {"-b", "128"});
  dir.write("v2.mp3", testing::id3Tag(4, 0, body) + testing::readFile(path));
  const AudioFacts audio = audioOf(dir, "v2.mp3");
  EXPECT_EQ(audio.title, "\u00dcn\u00efcode \u2019quoted\u2019");
  EXPECT_EQ(audio.artist, "Beyonc\u00e9");
  EXPECT_EQ(audio.album, "Caf\u00e9");
  EXPECT_EQ(audio.genre, "Rock");
}

TEST(TaglibTagTextsTest, TheModifiedTimeIsTheStatsOfTheMeasuredFile) {
  TempDir dir;
  dir.write("a.txt", "text");
  // Access time first, then modification time; they differ, so that taking the wrong one shows.
  const struct utimbuf times { 1000000000, 1234567890 };
  ASSERT_EQ(::utime(dir.file("a.txt").c_str(), &times), 0);
  PosixFileSystem files;
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("a.txt", FactsWanted{});
  ASSERT_TRUE(facts.length);
  EXPECT_EQ(facts.modified, 1234567890);
}

}  // namespace
}  // namespace mp3tohtml
