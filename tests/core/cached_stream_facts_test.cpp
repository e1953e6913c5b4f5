/*
 * Checks when readEntryFacts() takes a file's facts from a cache, when it reads the file, and what
 * it stores afterwards. The fake file system describes a single file and counts how often its
 * content is read; the fake cache is a plain list searched by stamp. Cached and fresh facts differ
 * on purpose in title, third head byte and tail bytes, so each result shows its source. The stamp
 * connects the two sides: it is the cache's key, and its age relative to the moment of stamping
 * decides whether the cache may be used at all.
 */
#include "generator/facts/cached_stream_facts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "ports/stream_facts_cache.h"
#include "support/path_file_system.h"

namespace mp3tohtml {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kNow = 1'700'000'000 * kSecond;  // when the fake's stamps are taken

AudioFacts titled(std::string title, int bitrateKbps = 128) {
  AudioFacts facts;
  facts.bitrateKbps = bitrateKbps;
  facts.sampleRateHz = 44100;
  facts.title = std::move(title);
  return facts;
}

// What a cache keeps of a file: the stream and the bytes the classic readings take.
KeptFacts kept(std::string title, int bitrateKbps = 128) {
  KeptFacts facts;
  // The third byte is 0xB0 here and 0x90 in the file, and the tail is filled with "k" here and "f"
  // there; the tests tell the two sources apart by these.
  facts.head = {0xFF, 0xFB, 0xB0, 0x64};
  facts.headCount = 4;
  facts.tail.fill('k');
  facts.tailCount = facts.tail.size();
  facts.audio = titled(std::move(title), bitrateKbps);
  return facts;
}

// One file whose stamp's times lie the given distances before the moment it is stamped.
class OneFileSystem final : public testing::PathFileSystem {
 public:
  ListResult listFiles(std::string_view) override { return {}; }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return 4000; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }
  // Answers in steps: the length in every case, then the stamp if the file can be opened, then the
  // content. Only the last step counts as an open, so a caller may ask for a stamp first and still
  // leave opens at 0.
  FileFacts readFacts(std::string_view, std::string_view, FactsWanted wanted) override {
    FileFacts facts;
    facts.length = 4000;
    // Returns before the stamp is set, so a file that cannot be opened gives the caller no key for
    // the cache.
    if (!canOpen) return facts;
    facts.opened = true;
    if (wanted.stamp) {
      facts.stamp = stamp();
      facts.stampedAtNs = kNow;
    }
    if (!wanted.head && !wanted.tail && !wanted.audio) return facts;  // measured, not opened
    ++opens;
    if (wanted.tail) {
      facts.tail.fill('f');
      // An ID3v1 tag begins with "TAG"; the remaining 125 bytes stay "f".
      if (tagAtEnd) std::copy_n("TAG", 3, facts.tail.begin());
      facts.tailCount = facts.tail.size();
    }
    if (wanted.head) {
      facts.head = {0xFF, 0xFB, 0x90, 0x64};
      facts.headCount = 4;
    }
    if (wanted.audio) {
      ++streamReads;
      facts.audio = titled("from the stream");
    }
    return facts;
  }
  // Built from the current ages, so a test must set those before it puts stamp() into the cache. A
  // negative age gives a time after kNow.
  FileStamp stamp() const {
    return FileStamp{
        .device = 1, .fileSystem = 2, .inode = 3, .size = 4000, .mtimeNs = kNow - mtimeAge, .ctimeNs = kNow - ctimeAge};
  }

  bool canOpen = true;
  bool tagAtEnd = false;
  std::int64_t mtimeAge = 3 * kSecond;
  std::int64_t ctimeAge = 3 * kSecond;
  int streamReads = 0;
  int opens = 0;
};

class MapCache final : public DirectoryFactsCache {
 public:
  std::optional<KeptFacts> find(const FileStamp& stamp) override {
    ++finds;
    for (const auto& [key, facts] : entries) {
      // The whole stamp has to match. With two entries under the same stamp the older one is
      // found.
      if (key == stamp) return facts;
    }
    return std::nullopt;
  }
  // Appends without replacing, so storing a known stamp again shows up as a second entry.
  void store(const FileStamp& stamp, const KeptFacts& facts) override { entries.emplace_back(stamp, facts); }

  std::vector<std::pair<FileStamp, KeptFacts>> entries;
  int finds = 0;
};

constexpr FactsWanted kBitrate{.head = true, .audio = true};
constexpr FactsWanted kStreamAndTail{.tail = true, .audio = true};

FileFacts readThrough(OneFileSystem& files, DirectoryFactsCache* cache) {
  DirectoryOpening opened = files.openDirectory("/music");
  // The opened directory must stay alive during the call, which works through a reference to it.
  return readEntryFacts(*opened.directory, "song.mp3", kBitrate, cache);
}

TEST(CachedStreamFactsTest, AStreamTheCacheKnowsIsNotReadAgain) {
  OneFileSystem files;
  MapCache cache;
  cache.entries.emplace_back(files.stamp(), kept("from the cache", 192));
  const FileFacts facts = readThrough(files, &cache);
  EXPECT_EQ(files.opens, 0) << "a file the cache knows is not opened";
  ASSERT_TRUE(facts.audio);
  EXPECT_EQ(facts.audio->title, "from the cache");
  EXPECT_EQ(facts.audio->bitrateKbps, 192);
  EXPECT_EQ(facts.headCount, 4u);
  EXPECT_EQ(facts.head[2], 0xB0);
  // The cached entry holds a full tail, but facts the run did not ask for are left out of the
  // result.
  EXPECT_EQ(facts.tailCount, 0u) << "no tail was wanted";
  EXPECT_TRUE(facts.opened);
  EXPECT_EQ(facts.length, 4000u);
  EXPECT_FALSE(facts.stamp) << "nobody asked for it";
}

TEST(CachedStreamFactsTest, AStreamReadIsKeptUnderTheStampOfItsFile) {
  OneFileSystem files;
  MapCache cache;
  const FileFacts facts = readThrough(files, &cache);
  EXPECT_EQ(files.streamReads, 1);
  ASSERT_TRUE(facts.audio);
  EXPECT_EQ(facts.audio->title, "from the stream");
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries[0].first, files.stamp());
  ASSERT_TRUE(cache.entries[0].second.audio);
  EXPECT_EQ(cache.entries[0].second.audio->title, "from the stream");
  // Kept whole, for a later run that shows more of the file than this one.
  EXPECT_EQ(cache.entries[0].second.headCount, 4u);
  // kBitrate asks for no tail, yet 128 tail bytes are stored: a read made with a cache fetches
  // more than the run wants.
  EXPECT_EQ(cache.entries[0].second.tailCount, 128u);
  EXPECT_EQ(facts.tailCount, 0u) << "no tail was wanted";
}

// No page reads a file's last bytes unless they are an ID3v1 tag: others are kept as zeros,
// which a large directory's fetch holds in two bytes.
TEST(CachedStreamFactsTest, OnlyATagIsKeptOfTheLastBytes) {
  for (const bool tagAtEnd : {false, true}) {
    SCOPED_TRACE(tagAtEnd);
    OneFileSystem files;
    files.tagAtEnd = tagAtEnd;
    MapCache cache;
    DirectoryOpening opened = files.openDirectory("/music");
    const FileFacts facts = readEntryFacts(*opened.directory, "song.mp3", kStreamAndTail, &cache);
    // The zeros go into the stored copy only; the facts returned keep the bytes that were read.
    EXPECT_EQ(facts.tail[5], 'f') << "the run shows what it read";
    ASSERT_EQ(cache.entries.size(), 1u);
    const KeptFacts& stored = cache.entries[0].second;
    EXPECT_EQ(stored.tailCount, 128u);
    // With a tag the stored tail starts with the "T" of "TAG" and ends in "f", both unchanged;
    // without one both ends are 0.
    EXPECT_EQ(stored.tail[0], tagAtEnd ? 'T' : 0);
    EXPECT_EQ(stored.tail[127], tagAtEnd ? 'f' : 0);
  }
}

TEST(CachedStreamFactsTest, AFileThatCannotBeOpenedHasNoStreamWhateverTheCacheHolds) {
  OneFileSystem files;
  files.canOpen = false;
  MapCache cache;
  cache.entries.emplace_back(files.stamp(), kept("from the cache"));
  const FileFacts facts = readThrough(files, &cache);
  EXPECT_FALSE(facts.audio);
  EXPECT_FALSE(facts.opened);
  // Without a stamp there is nothing to look up, so the matching entry is not even searched for.
  EXPECT_EQ(cache.finds, 0);
  EXPECT_EQ(cache.entries.size(), 1u);
}

TEST(CachedStreamFactsTest, NothingIsAskedOfTheCacheWhenTheFileIsOnlyMeasured) {
  OneFileSystem files;
  MapCache cache;
  DirectoryOpening opened = files.openDirectory("/music");
  // Nothing is wanted of the content, so the length alone answers, and no entry is stored for it.
  const FileFacts facts = readEntryFacts(*opened.directory, "song.mp3", FactsWanted{}, &cache);
  EXPECT_EQ(cache.finds, 0);
  EXPECT_TRUE(cache.entries.empty());
  EXPECT_EQ(facts.length, 4000u);
}

// What the cache holds of the file, what the run wants of it, and where its facts come from.
enum class Held { nothing, bytesOnly, withStream };

struct WantCase {
  const char* name;
  Held held;
  FactsWanted wanted;
  bool opened;               // the file was opened and read
  const char* title;         // of the stream the facts hold; none: no stream
  std::uint8_t bitrateByte;  // the head's third byte: 0xB0 from the cache, 0x90 from the file
  std::size_t entriesAfter;  // what the cache holds after the read
};

void PrintTo(const WantCase& c, std::ostream* out) { *out << c.name; }

class CachedWantsTest : public ::testing::TestWithParam<WantCase> {};

// Prepares the cache as the case says, reads once, and then checks three things: whether the file
// was read, which source the facts show, and what the cache holds afterwards. An entry that lacks
// something the run wants is passed over as a whole, with no mixing of cached bytes and a fresh
// stream.
TEST_P(CachedWantsTest, AnEntryServesARunThatWantsNoMoreThanItHolds) {
  const WantCase& c = GetParam();
  OneFileSystem files;
  MapCache cache;
  if (c.held != Held::nothing) {
    KeptFacts held = kept("from the cache");
    // Bytes without a stream, as a run that wanted only the readings would have stored them.
    if (c.held == Held::bytesOnly) held.audio.reset();
    cache.entries.emplace_back(files.stamp(), held);
  }
  DirectoryOpening opened = files.openDirectory("/music");
  const FileFacts facts = readEntryFacts(*opened.directory, "notes.txt", c.wanted, &cache);
  EXPECT_EQ(files.opens, c.opened ? 1 : 0);
  // The stream is read only when wanted; a run after the readings alone must not pay for it.
  EXPECT_EQ(files.streamReads, c.opened && c.wanted.audio ? 1 : 0);
  if (c.title) {
    ASSERT_TRUE(facts.audio);
    EXPECT_EQ(facts.audio->title, c.title);
  } else {
    EXPECT_FALSE(facts.audio);
  }
  EXPECT_EQ(facts.headCount, c.wanted.head ? 4u : 0u);
  if (c.wanted.head) {
    EXPECT_EQ(facts.head[2], c.bitrateByte);
  }
  EXPECT_EQ(facts.tailCount, c.wanted.tail ? 128u : 0u);
  if (c.wanted.tail) {
    EXPECT_EQ(facts.tail[0], c.opened ? 'f' : 'k');
  }
  ASSERT_EQ(cache.entries.size(), c.entriesAfter);
  if (c.opened) {
    // Kept whole: both readings, and the stream only when one was read.
    const KeptFacts& stored = cache.entries.back().second;
    EXPECT_EQ(cache.entries.back().first, files.stamp());
    EXPECT_EQ(stored.headCount, 4u);
    EXPECT_EQ(stored.head[2], 0x90);
    EXPECT_EQ(stored.tailCount, 128u);
    // An absent stream is stored as absent, so a later run that wants it knows to read the file.
    EXPECT_EQ(stored.audio.has_value(), c.wanted.audio);
  }
}

constexpr FactsWanted kReadings{.head = true, .tail = true};
constexpr FactsWanted kStream{.head = true, .tail = true, .audio = true};
constexpr FactsWanted kTail{.tail = true};

// In StreamOfKnownBytesOnly the entry has no stream, so the file is read and a fuller entry joins
// the old one: two afterwards. TailOfKnownBytes gives 0 as its bitrate byte, which is not compared
// since no head is wanted.
INSTANTIATE_TEST_SUITE_P(
    Wants, CachedWantsTest,
    ::testing::Values(WantCase{"ReadingsOfAnUnknownFile", Held::nothing, kReadings, true, nullptr, 0x90, 1},
                      WantCase{"ReadingsOfKnownBytes", Held::bytesOnly, kReadings, false, nullptr, 0xB0, 1},
                      WantCase{"TailOfKnownBytes", Held::bytesOnly, kTail, false, nullptr, 0, 1},
                      WantCase{"ReadingsOfAKnownStream", Held::withStream, kReadings, false, nullptr, 0xB0, 1},
                      WantCase{"StreamOfKnownBytesOnly", Held::bytesOnly, kStream, true, "from the stream", 0x90, 2},
                      WantCase{"StreamOfAKnownStream", Held::withStream, kStream, false, "from the cache", 0xB0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// How long before the stamp was taken the file's mtime and ctime were set, and whether such a
// stamp proves the file's content.
struct AgeCase {
  const char* name;
  std::int64_t mtimeAge;
  std::int64_t ctimeAge;
  bool settled;
};

void PrintTo(const AgeCase& c, std::ostream* out) { *out << c.name; }

class StampAgeTest : public ::testing::TestWithParam<AgeCase> {};

// Tests both directions with the same ages. First the cache holds an entry under exactly the
// file's stamp, which an unsettled stamp must not use; then the cache starts empty, and an
// unsettled stamp must not be stored.
TEST_P(StampAgeTest, OnlyASettledStampIsTrustedOrKept) {
  const AgeCase& c = GetParam();
  {
    OneFileSystem files;
    files.mtimeAge = c.mtimeAge;
    files.ctimeAge = c.ctimeAge;
    MapCache cache;
    cache.entries.emplace_back(files.stamp(), kept("from the cache"));
    const FileFacts facts = readThrough(files, &cache);
    ASSERT_TRUE(facts.audio);
    EXPECT_EQ(facts.audio->title, c.settled ? "from the cache" : "from the stream");
    EXPECT_EQ(files.streamReads, c.settled ? 0 : 1);
  }
  {
    // A new file system and an empty cache, so that the count below comes from this read alone.
    OneFileSystem files;
    files.mtimeAge = c.mtimeAge;
    files.ctimeAge = c.ctimeAge;
    MapCache cache;
    readThrough(files, &cache);
    EXPECT_EQ(cache.entries.size(), c.settled ? 1u : 0u);
  }
}

// The limit is two seconds, inclusive, for both times: an age of 2,000,000,000 ns is settled and
// one nanosecond less is not. An mtime can be set back by a program, but doing so renews the
// ctime, so an hour-old mtime with a ctime of age 0 does not count. An mtime in the future has a
// negative age and falls below the limit too.
INSTANTIATE_TEST_SUITE_P(Ages, StampAgeTest,
                         ::testing::Values(AgeCase{"BothLongAgo", 3600 * kSecond, 3600 * kSecond, true},
                                           AgeCase{"BothTwoSeconds", 2 * kSecond, 2 * kSecond, true},
                                           AgeCase{"MtimeJustUnderTwoSeconds", 2 * kSecond - 1, 3 * kSecond, false},
                                           AgeCase{"CtimeJustUnderTwoSeconds", 3 * kSecond, 2 * kSecond - 1, false},
                                           AgeCase{"MtimePutBackCtimeNow", 3600 * kSecond, 0, false},
                                           AgeCase{"MtimeInTheFuture", -5 * kSecond, 3 * kSecond, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
