// ID3v2 frames far beyond any text a page shows, plain or compressed, cost the reader no more
// memory than the tag's own bytes, and the fields around them still come through.
#include "platform/taglib/taglib_audio_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace {

// The largest single allocation of the program while `watching`: TagLib's too, which allocates
// through the same operator new.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

void* allocate(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace mp3tohtml {
namespace {

using testing::TempDir;

std::string syncsafe(std::uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}

// An ID3v2.4 frame; `formatFlags` 0x09 is zlib compression with its data length indicator.
std::string frame(const char* id, const std::string& data, char formatFlags = 0) {
  return std::string(id) + syncsafe(static_cast<std::uint32_t>(data.size())) + '\0' + formatFlags + data;
}

std::string textFrame(const char* id, const std::string& utf8) { return frame(id, '\x03' + utf8); }

std::string compressedTextFrame(const char* id, const std::string& utf8) {
  const std::string plain = '\x03' + utf8;
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                     plain.size()),
            Z_OK);
  packed.resize(size);
  return frame(id, syncsafe(static_cast<std::uint32_t>(plain.size())) + packed, '\x09');
}

std::string tag(const std::string& frames) {
  return std::string("ID3\x04\x00\x00", 6) + syncsafe(static_cast<std::uint32_t>(frames.size())) + frames;
}

constexpr std::size_t kHuge = 16 * 1024 * 1024;

struct HostileCase {
  const char* name;
  std::string hostileFrame;
};

const HostileCase kHostile[] = {
    {"PlainTitle", textFrame("TIT2", std::string(kHuge, 'A'))},
    {"CompressedTitle", compressedTextFrame("TIT2", std::string(4 * kHuge, 'A'))},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class TaglibHostileTagTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(TaglibHostileTagTest, AHugeFrameCostsNoMoreThanTheTagAndTheOtherFieldsStay) {
  TempDir dir;
  const std::string audio = testing::readFile(testing::encodeSilence(dir, "plain.mp3", {"-b", "128"}));
  const std::string tagBytes =
      tag(textFrame("TPE1", "Artist") + GetParam().hostileFrame + textFrame("TALB", "Album"));
  const std::string path = dir.write("hostile.mp3", tagBytes + audio);

  const TaglibAudioReader reader;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  largest = 0;
  watching = true;
  const std::optional<AudioFacts> facts = reader.read(fd);
  watching = false;
  ::close(fd);

  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->artist, "Artist");
  EXPECT_EQ(facts->album, "Album");
  EXPECT_LT(facts->title.size() + facts->comment.size(), 1024u);
  EXPECT_EQ(facts->bitrateKbps, 128);
  // The tag is read in one piece; nothing of it is blown up to a wider form.
  EXPECT_LE(largest.load(), tagBytes.size() + 4096);
}

INSTANTIATE_TEST_SUITE_P(Frames, TaglibHostileTagTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
