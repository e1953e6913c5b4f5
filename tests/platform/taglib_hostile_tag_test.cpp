// What a tag may cost the reader is bounded whatever it holds: frames far beyond any text a page
// shows, plain or compressed, cost no more memory than the tag's own bytes; a flood of tiny
// frames or APE items, lists of values and long texts cost a few megabytes at most; and the
// fields a page shows still come through wherever they can.
#include "platform/taglib/taglib_audio_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "support/deflated.h"
#include "support/id3v2_fixtures.h"
#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

namespace {

// The largest single allocation and the most bytes held at once while `watching`: TagLib's too,
// which allocates through the same operator new.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> mostHeld{0};

void raise(std::atomic<std::size_t>& most, std::size_t value) {
  std::size_t seen = most.load(std::memory_order_relaxed);
  while (value > seen && !most.compare_exchange_weak(seen, value)) {
  }
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = held.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  if (watching.load(std::memory_order_relaxed)) {
    raise(largest, size);
    raise(mostHeld, now);
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  held.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace mp3tohtml {
namespace {

using testing::id3Frame;
using testing::syncsafe;
using testing::TempDir;
using testing::utf8Text;

std::string textFrame(const char* id, const std::string& utf8) { return id3Frame(4, id, utf8Text(utf8)); }

// zlib compression with its data length indicator.
std::string compressedTextFrame(const char* id, const std::string& utf8) {
  const std::string plain = utf8Text(utf8);
  return id3Frame(4, id, syncsafe(static_cast<std::uint32_t>(plain.size())) + testing::deflated(plain), '\x09');
}

std::string tag(const std::string& frames) { return testing::id3Tag(4, 0, frames); }

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct Measured {
  std::optional<AudioFacts> facts;
  std::size_t largestAllocation = 0;
  std::size_t mostHeld = 0;  // above what was held before the read
};

// The tag, a second of 128 kbit/s silence and the trailer, read once.
Measured readTagged(const TempDir& dir, const std::string& tagBytes, const std::string& trailer = "") {
  const std::string audio = testing::readFile(testing::encodeSilence(dir, "plain.mp3", {"-b", "128"}));
  const std::string path = dir.write("hostile.mp3", tagBytes + audio + trailer);
  const TaglibAudioReader reader;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const std::size_t before = held.load();
  largest = 0;
  mostHeld = before;
  watching = true;
  Measured m;
  m.facts = reader.read(fd);
  watching = false;
  ::close(fd);
  m.largestAllocation = largest.load();
  m.mostHeld = mostHeld.load() - before;
  return m;
}

constexpr std::size_t kHuge = 16 * 1024 * 1024;

struct HugeFrameCase {
  const char* name;
  std::string hostileFrame;
};

const HugeFrameCase kHugeFrames[] = {
    {"PlainTitle", textFrame("TIT2", std::string(kHuge, 'A'))},
    {"CompressedTitle", compressedTextFrame("TIT2", std::string(4 * kHuge, 'A'))},
};

void PrintTo(const HugeFrameCase& c, std::ostream* out) { *out << c.name; }

class TaglibHugeFrameTest : public ::testing::TestWithParam<HugeFrameCase> {};

TEST_P(TaglibHugeFrameTest, AHugeFrameCostsNoMoreThanTheTagAndTheOtherFieldsStay) {
  TempDir dir;
  const std::string tagBytes = tag(textFrame("TPE1", "Artist") + GetParam().hostileFrame + textFrame("TALB", "Album"));
  const Measured m = readTagged(dir, tagBytes);

  ASSERT_TRUE(m.facts.has_value());
  EXPECT_EQ(m.facts->artist, "Artist");
  EXPECT_EQ(m.facts->album, "Album");
  EXPECT_LT(m.facts->title.size() + m.facts->comment.size(), 1024u);
  EXPECT_EQ(m.facts->bitrateKbps, 128);
  // The tag is read in one piece at most; nothing of it is blown up to a wider form.
  EXPECT_LE(m.largestAllocation, tagBytes.size() + 4096);
}

INSTANTIATE_TEST_SUITE_P(Frames, TaglibHugeFrameTest, ::testing::ValuesIn(kHugeFrames),
                         [](const ::testing::TestParamInfo<HugeFrameCase>& info) { return info.param.name; });

// What a file may cost the reader, whatever its tag: the tag held (8 MiB at most), a few
// thousand frames, a megabyte of text parsed.
constexpr std::size_t kMostHeld = 16u << 20;

// A frame of the tiniest kind: 10 bytes of header, 4 of data.
const std::string kTinyFrame = id3Frame(4, "TXXX", utf8Text(std::string("a\0b", 3)));

// An APEv2 tag (at the end of a file): items of a value size, flags, a key and its NUL, the value;
// then the footer.
std::string apeTag(const std::string& items, std::uint32_t count) {
  const auto le32 = [](std::uint32_t n) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out;
  };
  return items + "APETAGEX" + le32(2000) + le32(static_cast<std::uint32_t>(items.size() + 32)) + le32(count) + le32(0) +
         std::string(8, '\0');
}

std::string apeItem(const std::string& key, const std::string& value) {
  std::string item;
  for (int i = 0; i < 4; ++i) item += static_cast<char>((value.size() >> (8 * i)) & 0xFF);
  return item + std::string(4, '\0') + key + '\0' + value;
}

// Values joined by " / ", cut to a kilobyte, the blank at the end trimmed.
const std::string kJoinedValues = repeated("a / ", 256).substr(0, 1023);

struct CostCase {
  const char* name;
  std::function<std::string()> tag;  // made when the case runs: some are tens of megabytes
  bool streamRead;                   // false: more than the reader takes, so the file keeps the four-byte reading
  std::string title;                 // what the facts give, when read
  std::size_t mostHeld = kMostHeld;
  std::function<std::string()> trailer = [] { return std::string(); };  // after the stream
};

const CostCase kCosts[] = {
    // 28 MB, beyond what is held: its frames are counted from their headers on disk.
    {"FrameFlood", [] { return tag(repeated(kTinyFrame, 2'000'000)); }, false, ""},
    // 5.6 MB, held whole: TagLib stops at the frame past the limit.
    {"FrameFloodHeldWhole", [] { return tag(repeated(kTinyFrame, 400'000)); }, false, ""},
    {"FramesUpToTheLimit", [] { return tag(repeated(kTinyFrame, 4095) + textFrame("TIT2", "Last")); }, true, "Last"},
    // TagLib makes an object of every value of a list: only the first title frame is parsed,
    // and only a small one.
    {"ListsOfValues",
     [] {
       return tag(textFrame("TIT2", repeated(std::string("a\0", 2), 8000)) +
                  repeated(textFrame("TXXX", repeated(std::string("b\0", 2), 120'000)), 25) +
                  repeated(textFrame("TIT2", repeated(std::string("c\0", 2), 8000)), 100));
     },
     true, kJoinedValues},
    // Cut to what is kept of it before it is parsed.
    {"ManyValuedTitleTooLargeToParse", [] { return tag(textFrame("TIT2", repeated(std::string("a\0", 2), 100'000))); },
     true, kJoinedValues},
    // 12 MiB of picture between the fields: passed over, never read.
    {"CoverPicture",
     [] {
       return tag(textFrame("TIT2", "Cover") +
                  id3Frame(4, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(12 << 20, 'p')) +
                  textFrame("TPE1", "Band"));
     },
     true, "Cover", 1u << 20},
    // Its items cost TagLib an object each, as frames do: only its first 64 KiB are read.
    {"ApeItemFlood", [] { return std::string(); }, true, "Ape Title", kMostHeld,
     [] {
       std::string items = apeItem("Title", "Ape Title");
       for (int i = 0; i < 300'000; ++i) items += apeItem("K" + std::to_string(1'000'000 + i), "v");
       return apeTag(items, 300'001);
     }},
};

void PrintTo(const CostCase& c, std::ostream* out) { *out << c.name; }

class TaglibTagCostTest : public ::testing::TestWithParam<CostCase> {};

TEST_P(TaglibTagCostTest, WhatATagCostsIsBoundedAndTheStreamReadWhereItCanBe) {
  TempDir dir;
  const Measured m = readTagged(dir, GetParam().tag(), GetParam().trailer());
  EXPECT_LE(m.mostHeld, GetParam().mostHeld);
  ASSERT_EQ(m.facts.has_value(), GetParam().streamRead);
  if (!m.facts) return;
  EXPECT_EQ(m.facts->bitrateKbps, 128);
  EXPECT_EQ(m.facts->title, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Tags, TaglibTagCostTest, ::testing::ValuesIn(kCosts),
                         [](const ::testing::TestParamInfo<CostCase>& info) { return info.param.name; });

// The facts of thousands of files wait for the page's walk: each keeps a kilobyte of each text,
// cut where a character starts.
TEST(TaglibTagCostTest, ALongTextIsKeptToAKilobyteOfWholeCharacters) {
  TempDir dir;
  const std::string comment = repeated("\xC3\xA9", 100'000);  // é
  const Measured m = readTagged(
      dir, tag(id3Frame(4, "COMM", utf8Text(std::string("eng\0", 4) + comment)) + textFrame("TALB", "Album")));
  ASSERT_TRUE(m.facts.has_value());
  EXPECT_EQ(m.facts->comment, repeated("\xC3\xA9", 512));
  EXPECT_EQ(m.facts->album, "Album");
}

}  // namespace
}  // namespace mp3tohtml
