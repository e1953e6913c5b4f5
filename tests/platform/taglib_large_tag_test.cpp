// A tag too large to hold (here for a picture of 9 MiB or more) is read without its large frames,
// in every version's layout: the fields around the picture and the stream behind it come through.
// Where the frames cannot be walked, the stream is still read; where what is left is still too
// large, the file keeps the four-byte reading.
#include "platform/taglib/taglib_audio_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/id3v2_fixtures.h"
#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::id3Frame;
using testing::id3Tag;
using testing::latin1Text;
using testing::TempDir;

struct Layout {
  int version = 4;
  char flags = 0;
  bool plainSizes = false;          // ID3v2.4 sizes as plain integers, as iTunes writes them
  std::string extendedHeader = "";  // after the header, its flag set in `flags`
  bool footer = false;
  std::string title = latin1Text("Title");  // the title frame's data
  std::size_t pictureFrameSize = 9u << 20;
};

// A picture frame of each version: ID3v2.2 names the image format in three letters.
std::string pictureFrame(const Layout& l) {
  if (l.version == 2)
    return id3Frame(2, "PIC", std::string("\0JPG\x03\0", 6) + std::string(l.pictureFrameSize - 6, 'p'));
  return id3Frame(l.version, "APIC",
                  std::string("\0image/jpeg\0\x03\0", 14) + std::string(l.pictureFrameSize - 14, 'p'), 0, l.plainSizes);
}

// Title, the picture, artist, year in the version's names, then padding.
std::string tagOf(const Layout& l) {
  const auto frame = [&](const char* v2, const char* v3, const char* v4, const std::string& data) {
    return id3Frame(l.version, l.version == 2 ? v2 : l.version == 3 ? v3 : v4, data, 0, l.plainSizes);
  };
  std::string body = l.extendedHeader + frame("TT2", "TIT2", "TIT2", l.title) + pictureFrame(l);
  body += frame("TP1", "TPE1", "TPE1", latin1Text("Artist")) + frame("TYE", "TYER", "TDRC", latin1Text("2004"));
  if (!l.footer) return id3Tag(l.version, l.flags, body + std::string(1024, '\0'));
  std::string tag = id3Tag(l.version, static_cast<char>(l.flags | 0x10), body);
  return tag + "3DI" + tag.substr(3, 7);
}

struct LargeTagCase {
  const char* name;
  Layout layout;
  enum { fieldsAndStream, streamOnly, givenUp } outcome = fieldsAndStream;
  std::function<std::string()> tag = nullptr;  // instead of the layout's
  std::string title = "Title";
};

const LargeTagCase kLargeTags[] = {
    {"Id3v24", {}},
    // 0x01000010 bytes: as a syncsafe integer 0x200010, which ends inside the picture.
    {"Id3v24PlainSizes", {.plainSizes = true, .pictureFrameSize = (16u << 20) + 16}},
    {"Id3v24Footer", {.footer = true}},
    {"Id3v24ExtendedHeader", {.flags = '\x40', .extendedHeader = std::string("\0\0\0\x06\x01\0", 6)}},
    // Frame by frame in ID3v2.4: "\xFF\x00" in the title's bytes stands for "\xFF", and the
    // flag must stay with the frames kept.
    {"Id3v24Unsynchronised",
     {.flags = '\x80', .title = latin1Text(std::string("Ti\xFF\0tle\0", 8))},
     LargeTagCase::fieldsAndStream,
     nullptr,
     "Ti\xC3\xBFtle"},
    {"Id3v23", {.version = 3}},
    // Its size counts itself not in ID3v2.3, as it does in ID3v2.4.
    {"Id3v23ExtendedHeader",
     {.version = 3, .flags = '\x40', .extendedHeader = std::string("\0\0\0\x06\0\0\0\0\0\0", 10)}},
    {"Id3v22", {.version = 2}},
    // Its frames' sizes hold only once the whole tag is decoded: the stream still counts.
    {"Id3v23Unsynchronised", {.version = 3, .flags = '\x80'}, LargeTagCase::streamOnly},
    // No frame too large to parse, but too many bytes of them all the same.
    {"SmallFramesTooManyBytes",
     {},
     LargeTagCase::givenUp,
     [] {
       std::string frames;
       for (int i = 0; i < 45; ++i) frames += id3Frame(4, "PRIV", std::string(200 * 1024, 'x'));
       return id3Tag(4, 0, frames);
     }},
};

void PrintTo(const LargeTagCase& c, std::ostream* out) { *out << c.name; }

std::optional<AudioFacts> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  const std::optional<AudioFacts> facts = TaglibAudioReader().read(fd);
  ::close(fd);
  return facts;
}

class TaglibLargeTagTest : public ::testing::TestWithParam<LargeTagCase> {};

TEST_P(TaglibLargeTagTest, ReadWithoutItsLargeFrames) {
  const LargeTagCase& c = GetParam();
  TempDir dir;
  const std::string audio = testing::readFile(testing::encodeSilence(dir, "plain.mp3", {"-b", "128"}));
  const std::string large = c.tag ? c.tag() : tagOf(c.layout);
  ASSERT_GT(large.size(), 8u << 20);
  const std::optional<AudioFacts> facts = readFile(dir.write("large.mp3", large + audio));
  const std::optional<AudioFacts> plain = readFile(dir.file("plain.mp3"));
  ASSERT_TRUE(plain.has_value());

  if (c.outcome == LargeTagCase::givenUp) {
    EXPECT_FALSE(facts.has_value());
    return;
  }
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->bitrateKbps, 128);
  EXPECT_EQ(facts->sampleRateHz, plain->sampleRateHz);
  EXPECT_EQ(facts->durationSeconds, plain->durationSeconds);
  if (c.outcome == LargeTagCase::streamOnly) {
    EXPECT_FALSE(facts->hasTextTag);
    return;
  }
  EXPECT_EQ(facts->title, c.title);
  EXPECT_EQ(facts->artist, "Artist");
  EXPECT_EQ(facts->year, "2004");
}

INSTANTIATE_TEST_SUITE_P(Tags, TaglibLargeTagTest, ::testing::ValuesIn(kLargeTags),
                         [](const ::testing::TestParamInfo<LargeTagCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
