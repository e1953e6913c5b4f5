// A file that only bears an MP3's name is given up after a bounded read, however large it is:
// TagLib alone would look for a frame through every byte of it, for minutes on a large file.
// The files are sparse, so their size costs neither disk nor reading from it.
#include "platform/taglib/taglib_audio_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

constexpr off_t kLarge = off_t{16} << 30;  // 16 GiB, all of it a hole past the head

std::string syncsafe(std::uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}

struct ScanCase {
  const char* name;
  std::string head;    // the bytes the large file starts with
  bool mayFindStream;  // TagLib may take what it finds for a stream; the read must end all the same
};

const ScanCase kScans[] = {
    {"Zeros", "", false},
    {"TagThenZeros",
     std::string("ID3\x04\x00\x00", 6) + syncsafe(16) + "TIT2" + syncsafe(6) + std::string(2, '\0') + "\x03title",
     false},
    // Frame headers with nothing where the next one should be, each of them a candidate.
    {"FalseFrames",
     [] {
       std::string s;
       for (int i = 0; i < 1 << 18; ++i) s += "\xFF\xFB\x90\x00";
       return s;
     }(),
     true},
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class TaglibScanBoundTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(TaglibScanBoundTest, ALargeFileWithoutFramesIsGivenUp) {
  TempDir dir;
  const std::string path = dir.write("large.mp3", GetParam().head);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kLarge), 0);
  const TaglibAudioReader reader;
  const std::optional<AudioFacts> facts = reader.read(fd);
  // A tag's fields may stay, but no stream is made of the zeros.
  if (!GetParam().mayFindStream) {
    EXPECT_TRUE(!facts || facts->bitrateKbps == 0);
  }
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Files, TaglibScanBoundTest, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

// A real stream behind a large tag is still read.
TEST(TaglibScanBoundTest, AStreamBehindALargeTagIsRead) {
  TempDir dir;
  const std::string audio = testing::readFile(testing::encodeSilence(dir, "plain.mp3", {"-b", "128"}));
  const std::string picture(12 << 20, 'p');
  const std::string frame = std::string("APIC") + syncsafe(static_cast<std::uint32_t>(picture.size() + 13)) +
                            std::string(2, '\0') + std::string("\0image/png\0\x03\0", 13) + picture;
  const std::string tag = std::string("ID3\x04\x00\x00", 6) +
                          syncsafe(static_cast<std::uint32_t>(frame.size() + 1024)) + frame + std::string(1024, '\0');
  const std::string path = dir.write("tagged.mp3", tag + audio);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const TaglibAudioReader reader;
  const std::optional<AudioFacts> facts = reader.read(fd);
  ::close(fd);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->bitrateKbps, 128);
  EXPECT_EQ(facts->sampleRateHz, 44100);
}

}  // namespace
}  // namespace mp3tohtml
