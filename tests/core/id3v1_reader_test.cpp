/*
 * Checks how the 128-byte tag at the end of a file becomes fixed-width text fields. Most cases
 * build a tag from parts, write it to a real file and compare each field after cleaning and
 * padding. A fake file system then cuts the read short, where whole fields are kept as read and a
 * partly read one stays blank. The remaining tests cover paths without readable contents and a tag
 * written by a separate tool. Blank fields are spaces at full width, 30 or 4, not empty strings.
 */
#include "metadata/id3v1_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/posix/posix_file_system.h"
#include "ports/file_system.h"
#include "support/mp3_fixtures.h"
#include "support/path_file_system.h"
#include "support/path_readers.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using namespace std::string_literals;
using testing::TempDir;

// text, then `fill` up to width (or cut to it)
std::string fit(std::string text, std::size_t width, char fill) {
  // One call does both jobs: resize appends the filler to short text and drops the end of text
  // that is too long.
  text.resize(width, fill);
  return text;
}
std::string raw(const std::string& text, std::size_t width) { return fit(text, width, '\0'); }
std::string padded(const std::string& text, std::size_t width) { return fit(text, width, ' '); }

const std::string kBlank30(30, ' ');
const std::string kBlank4(4, ' ');

// The 128 bytes of a tag, one field a line as it lies on disk; NUL filler as most taggers write it.
std::string tagBytes(const std::string& title, const std::string& artist = "", const std::string& album = "",
                     const std::string& year = "", const std::string& comment = "", const std::string& id = "TAG") {
  // The widths add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128. The cut positions in the short-read
  // cases further down are counted from this layout.
  return raw(id, 3) +        //
         raw(title, 30) +    //
         raw(artist, 30) +   //
         raw(album, 30) +    //
         raw(year, 4) +      //
         raw(comment, 30) +  //
         "\x0C";             // genre, not read
}

// Three spaces stand for an identifier that was never read in full. Where three bytes were read
// but are not "TAG", the caller passes those bytes, because the reader keeps them.
Id3v1Tag blankTag(const std::string& tagId = "   ") {
  return Id3v1Tag{.hasTag = false,
                  .tagId = tagId,
                  .songTitle = kBlank30,
                  .artist = kBlank30,
                  .album = kBlank30,
                  .year = kBlank4,
                  .comment = kBlank30};
}

// Takes fields at their final width; callers use padded() for cleaned text and raw() for text that
// keeps its NULs.
Id3v1Tag tagOf(const std::string& title, const std::string& artist, const std::string& album, const std::string& year,
               const std::string& comment) {
  return Id3v1Tag{.hasTag = true,
                  .tagId = "TAG",
                  .songTitle = title,
                  .artist = artist,
                  .album = album,
                  .year = year,
                  .comment = comment};
}

// Compares member by member, so that a failure names the field that differs.
void expectTag(const Id3v1Tag& actual, const Id3v1Tag& expected) {
  EXPECT_EQ(actual.hasTag, expected.hasTag);
  EXPECT_EQ(actual.tagId, expected.tagId);
  EXPECT_EQ(actual.songTitle, expected.songTitle);
  EXPECT_EQ(actual.artist, expected.artist);
  EXPECT_EQ(actual.album, expected.album);
  EXPECT_EQ(actual.year, expected.year);
  EXPECT_EQ(actual.comment, expected.comment);
}

// The bytes of a whole file, which may be shorter than a tag or have audio before it, and the tag
// expected from them.
struct FileCase {
  const char* name;
  std::string bytes;
  Id3v1Tag expected;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ReadTagFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadTagFileTest, ReadsTheLast128Bytes) {
  TempDir dir;
  const std::string path = dir.write("song.mp3", GetParam().bytes);
  PosixFileSystem files;
  expectTag(testing::readId3v1Tag(files, path), GetParam().expected);
}

// The cases follow a field through cleaning. An asterisk becomes a space; double quotes, control
// characters and codes above 125 vanish and the text closes up; the result is padded to full width
// again. So "a~b" becomes "ab" and 28 spaces. An apostrophe blanks its whole field but leaves the
// others alone. The 127-byte file is a valid tag without its first byte: it is too short, so not
// even the identifier is reported.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadTagFileTest,
    ::testing::Values(FileCase{"NoTag", std::string(500, '\0'), blankTag("\0\0\0"s)},
                      FileCase{"LowerCaseTagIsNoTag", tagBytes("Title", "Artist", "", "", "", "tag"), blankTag("tag")},
                      FileCase{"File127BytesIsNoTag", tagBytes("Title").substr(1), blankTag()},
                      FileCase{"File128Bytes", tagBytes("Title", "Artist", "Album", "2001", "Comment"),
                               tagOf(padded("Title", 30), padded("Artist", 30), padded("Album", 30), "2001",
                                     padded("Comment", 30))},
                      FileCase{"TagAfterAudio", std::string(1000, '\xFF') + tagBytes("Title", "Artist"),
                               tagOf(padded("Title", 30), padded("Artist", 30), kBlank30, kBlank4, kBlank30)},
                      FileCase{"AsteriskBecomesSpace", tagBytes("Best*Of"),
                               tagOf(padded("Best Of", 30), kBlank30, kBlank30, kBlank4, kBlank30)},
                      FileCase{"DoubleQuotesVanish", tagBytes(R"(Say "Hi")"),
                               tagOf(padded("Say Hi", 30), kBlank30, kBlank30, kBlank4, kBlank30)},
                      FileCase{"ApostropheBlanksTheField", tagBytes("Title", "Guns N' Roses", "Album"),
                               tagOf(padded("Title", 30), kBlank30, padded("Album", 30), kBlank4, kBlank30)},
                      FileCase{"AccentedBytesAndTildeDrop", tagBytes("Caf\xE9 Ol\xE9", "a~b", "\x80uro"),
                               tagOf(padded("Caf Ol", 30), padded("ab", 30), padded("uro", 30), kBlank4, kBlank30)},
                      // 125 is the last code kept; DEL and controls go, text after them moves left.
                      FileCase{"ControlsAndDelDrop", tagBytes("x}\x7F\x01y", "A\tB"),
                               tagOf(padded("x}y", 30), padded("AB", 30), kBlank30, kBlank4, kBlank30)},
                      FileCase{"SpacesStayTrailingOnesToo", tagBytes("  Two  Spaces  "),
                               tagOf(padded("  Two  Spaces  ", 30), kBlank30, kBlank30, kBlank4, kBlank30)},
                      // Cleaning comes first: the NULs vanish and the space moves to position 25.
                      FileCase{"SpaceMovedLeftByCleaning", tagBytes("ABCDEFGHIJKLMNOPQRSTUVWX\0\0\0 Z"s),
                               tagOf(padded("ABCDEFGHIJKLMNOPQRSTUVWX Z", 30), kBlank30, kBlank30, kBlank4, kBlank30)},
                      FileCase{"YearIsNotBlankedByTheSpaceTest", tagBytes("", "", "", "19"),
                               tagOf(kBlank30, kBlank30, kBlank30, "19  ", kBlank30)},
                      FileCase{"YearWithApostropheIsBlanked", tagBytes("", "", "", "'99"),
                               tagOf(kBlank30, kBlank30, kBlank30, kBlank4, kBlank30)},
                      FileCase{"FullWidthCommentAndGenre", tagBytes("", "", "", "", "123456789012345678901234567890"),
                               tagOf(kBlank30, kBlank30, kBlank30, kBlank4, "123456789012345678901234567890")}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// A title of n letters without a space: its first space is the first filler one, at n + 1.
TEST(Id3v1ReaderTest, TitleWithoutSpaceIsBlankedWhenItsFirstFillerSpaceIsAt26OrLater) {
  for (std::size_t n = 23; n <= 30; ++n) {
    SCOPED_TRACE("title of " + std::to_string(n) + " letters");
    const std::string title(n, 'T');
    // With 24 letters the first space is the 25th character and the title stays. With 25 it is the
    // 26th and the title is blanked, and so on up to 29. At 30 letters there is no filler and so
    // no space to find.
    const bool kept = n < 25 || n == 30;
    const std::string bytes = tagBytes(title);
    // The file consists of the tag alone, so the file length and the number of bytes passed are
    // both 128.
    const Id3v1Tag tag =
        decodeId3v1Tag(bytes.size(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(tag.songTitle, kept ? padded(title, 30) : kBlank30);
  }
}

// Serves one file and returns at most readLimit bytes of a read, as a file cut short between
// its length being taken and being read would.
class ShortReadFiles final : public testing::PathFileSystem {
 public:
  // Length and contents are given separately so that they can disagree. A missing length means it
  // could not be taken, and a missing limit makes every read fail.
  ShortReadFiles(std::optional<std::uint64_t> length, std::string bytes, std::optional<std::size_t> readLimit)
      : length_(length), bytes_(std::move(bytes)), readLimit_(readLimit) {}

  ListResult listFiles(std::string_view) override { return {}; }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return length_; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (!readLimit_) return std::nullopt;
    // Reading past the end yields no bytes rather than a failure. The test also keeps the unsigned
    // subtraction below from wrapping.
    if (offset > bytes_.size()) return 0;
    // Whichever is smallest wins: the buffer, the limit, or what is left of the file. At offset 72
    // of a 200-byte file, a 128-byte buffer and a limit of 32 give min(128, 32, 128) = 32.
    const std::size_t n = std::min({out.size(), *readLimit_, bytes_.size() - static_cast<std::size_t>(offset)});
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }
  FileFacts readFacts(std::string_view, std::string_view, FactsWanted) override { return {}; }

 private:
  std::optional<std::uint64_t> length_;
  std::string bytes_;
  std::optional<std::size_t> readLimit_;
};

// The limit counts bytes from the start of the tag, so 3 + 30 ends exactly after the title and 3 +
// 29 one byte before its end.
struct ShortReadCase {
  const char* name;
  std::optional<std::size_t> readLimit;  // nothing: the read fails
  std::string tag;
  Id3v1Tag expected;
};

void PrintTo(const ShortReadCase& c, std::ostream* os) { *os << c.name; }

class ShortReadTest : public ::testing::TestWithParam<ShortReadCase> {};

// A field counts as read only when its full width arrived. With 3 + 94 + 10 bytes the identifier,
// title, artist, album and year are whole, but only 10 of the comment's 30 bytes came, so the
// comment stays blank. The identifier follows the same rule: two bytes of it give no tag at all.
TEST_P(ShortReadTest, KeepsTheFieldsReadSoFarUncleaned) {
  // The 72 bytes in front make a file of 200 bytes, so the tag starts at offset 72 and a read that
  // began at 0 would find no identifier.
  const std::string file = std::string(72, '\xFF') + GetParam().tag;
  // The path is made up; the fake ignores it and serves the same bytes for any name.
  ShortReadFiles files(file.size(), file, GetParam().readLimit);
  expectTag(testing::readId3v1Tag(files, "/music/song.mp3"), GetParam().expected);
}

// Since cleaning is left out, asterisks and NUL filler survive in the expected fields, and double
// quotes are still there to blank a field that a full read would keep. Bytes are converted from
// Windows-1252 first, so 80 arrives as the euro sign. In the late-space case the 25 letters put
// the first space at position 26, which blanks the title even without cleaning.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ShortReadTest,
    ::testing::Values(ShortReadCase{"ReadFails", std::nullopt, tagBytes("Title"), blankTag()},
                      ShortReadCase{"CutInsideTagId", 2, tagBytes("Title"), blankTag()},
                      ShortReadCase{"CutInsideTitle", 3 + 29, tagBytes("Title"),
                                    tagOf(kBlank30, kBlank30, kBlank30, kBlank4, kBlank30)},
                      ShortReadCase{"CutAfterTitle", 3 + 30, tagBytes("Best*Of"),
                                    tagOf(raw("Best*Of", 30), kBlank30, kBlank30, kBlank4, kBlank30)},
                      // As read: through the code page, NULs and all.
                      ShortReadCase{"CutAfterAlbum", 3 + 90, tagBytes("Caf\xE9~", "\x80", "Album", "2001"),
                                    tagOf("Caf\u00E9~" + std::string(25, '\0'), "\u20AC" + std::string(29, '\0'),
                                          raw("Album", 30), kBlank4, kBlank30)},
                      ShortReadCase{"CutInsideComment", 3 + 94 + 10, tagBytes("T", "A", "B", "1999", "Comment"),
                                    tagOf(raw("T", 30), raw("A", 30), raw("B", 30), "1999", kBlank30)},
                      // The validity tests still run; here the double-quote test can fire.
                      ShortReadCase{"UncleanedDoubleQuoteBlanks", 3 + 60, tagBytes(R"(Say "Hi")", "N'Dour"),
                                    tagOf(kBlank30, kBlank30, kBlank30, kBlank4, kBlank30)},
                      ShortReadCase{"UncleanedLateSpaceBlanks", 3 + 30, tagBytes(std::string(25, 'A') + "     "),
                                    tagOf(kBlank30, kBlank30, kBlank30, kBlank4, kBlank30)},
                      // Positions count characters: the space is the 25th character but the 26th byte in UTF-8.
                      ShortReadCase{"PositionsCountCharacters", 3 + 30, tagBytes("\xE9" + std::string(23, 'a') + " "),
                                    tagOf("\u00E9" + std::string(23, 'a') + " " + std::string(5, '\0'), kBlank30,
                                          kBlank30, kBlank4, kBlank30)}),
    [](const ::testing::TestParamInfo<ShortReadCase>& info) { return std::string(info.param.name); });

TEST(Id3v1ReaderTest, NoLengthMeansNoTag) {
  // The bytes hold a complete tag and reads would succeed, so the missing length alone must lead
  // to the blank result.
  ShortReadFiles files(std::nullopt, tagBytes("Title"), 128);
  expectTag(testing::readId3v1Tag(files, "/music/song.mp3"), blankTag());
}

TEST(Id3v1ReaderTest, PathsThatAreNoReadableFileGiveNoTag) {
  TempDir dir;
  dir.mkdir("folder");
  // An ordinary blocking open of a FIFO without a writer waits for one, so a reader that opened it
  // that way would hang here instead of failing.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  PosixFileSystem files;
  for (const std::string& path : {dir.file("missing.mp3"), dir.file("folder"), dir.file("fifo")}) {
    SCOPED_TRACE(path);
    expectTag(testing::readId3v1Tag(files, path), blankTag());
  }
}

// The other cases use tags laid out by this file's own helper. Here a separate program writes the
// tag, so a mistake in the helper's layout could not hide one in the reader.
TEST(Id3v1ReaderTest, ReadsATagWrittenById3v2) {
  TempDir dir;
  const std::string path = testing::encodeSilence(dir, "song.mp3", {"-b", "128"});
  testing::writeId3v1Tag(path,
                         {"-t", "Best*Of", "-a", "Some Artist", "-A", "An Album", "-y", "2001", "-c", "A comment"});
  const std::string bytes = testing::readFile(path);
  // Makes sure the tool put its tag in the last 128 bytes before the reader is judged by it.
  ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
  PosixFileSystem files;
  expectTag(testing::readId3v1Tag(files, path), tagOf(padded("Best Of", 30), padded("Some Artist", 30),
                                                      padded("An Album", 30), "2001", padded("A comment", 30)));

  // Repeats the apostrophe rule on a tag from the tool. Only the artist is set this time, and only
  // the artist is checked.
  testing::writeId3v1Tag(path, {"-a", "Guns N' Roses"});
  EXPECT_EQ(testing::readId3v1Tag(files, path).artist, kBlank30);
}

}  // namespace
}  // namespace mp3tohtml
