/*
 * Runs the SQLite cache of stream facts against real files in temporary directories and checks
 * what a later run finds, what it writes, and when it gives the file up. The usual path is
 * storeRun, which stores facts through a directory handle and ends the run, followed by a new
 * cache object on the same path whose lookups are compared with what was stored. CacheFile opens
 * the same database beside the cache to count, age, damage or delete entries, so a test can tell
 * what comes from memory and what from the table. Warnings collects what the cache tells, and most
 * tests require it to stay empty. Stores are read back or counted only after endRun.
 */
#include "platform/sqlite/sqlite_stream_facts_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support/cache_file.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::CacheFile;
using testing::readFile;
using testing::TempDir;

// The reader's version is part of the key: the case named Reader stores under this one, asks as
// "reader 2", and must find nothing.
constexpr const char* kReader = "reader 1";
// The directory the files are read in, unless a test says otherwise.
constexpr DirectoryIdentity kMusic{.device = 0xFD00, .inode = 0x8000000000000002u};
// On the same device as kMusic, so the two directories differ by inode alone.
constexpr DirectoryIdentity kElsewhere{.device = 0xFD00, .inode = 99};

// The cache's warn callback keeps a reference to this object, so each test declares it before the
// cache: locals go in reverse order, and the cache is gone before the list it may still write to.
struct Warnings {
  std::vector<std::string> told;
};

// The defaults make the cache of a place the user chose, which is the stricter case for tests that
// expect no warning, since trouble at a default place may pass untold. The limit on entries
// fetched is taken from a default StreamFactsCacheSettings, so the tests follow that default
// without repeating its number.
std::unique_ptr<SqliteStreamFactsCache> cacheAt(const std::string& path, Warnings& warnings, bool chosen = true,
                                                const char* reader = kReader, bool makeDirectories = false,
                                                std::size_t mostFetched = StreamFactsCacheSettings{}.mostFetched) {
  return std::make_unique<SqliteStreamFactsCache>(
      StreamFactsCacheSettings{.path = path,
                               .readerVersion = reader,
                               .chosen = chosen,
                               .makeDirectories = makeDirectories,
                               .mostFetched = mostFetched,
                               .warn = [&warnings](const std::string& text) { warnings.told.push_back(text); }});
}

// Stamps differ only by inode, which lets a test name its files by small numbers. The size matters
// too: it bounds the length that may be kept with the stamp, as 8 kbit/s is 1,000 bytes a second
// and 123,456,789 bytes then last 123,456 whole seconds.
FileStamp stampOf(std::uint64_t inode) {
  return FileStamp{.device = 0xFD00,
                   .fileSystem = 0x8000000000000001u,  // above the signed range, as f_fsid may be
                   .inode = inode,
                   .size = 123'456'789,  // 123,456 s at 8 kbit/s
                   .mtimeNs = 1'600'000'000'123'456'789,
                   .ctimeNs = 1'600'000'001'987'654'321};
}

// Values that a careless column type, text binding or length would spoil. The numbers are all
// within what the cache keeps: 187 is below 640 kbit/s, 48000 is an MPEG rate, and 3601 s is far
// less than the 123,456 s the stamp's size allows.
KeptFacts awkwardFacts() {
  KeptFacts kept;
  kept.head = {0xFF, 0x00, 0xFB};  // a file of three bytes
  // The damaged entries below are cut and patched at byte offsets that rest on this count. One
  // byte of count, three of head, one for the empty tail's count and one for the stream mark make
  // six, so the bitrate starts at the 7th byte. Another count here would move every offset there.
  kept.headCount = 3;
  AudioFacts& facts = kept.audio.emplace();
  facts.bitrateKbps = 187;
  facts.sampleRateHz = 48000;
  facts.durationSeconds = 3601;
  facts.hasTextTag = true;
  // The length is given because a string made from the literal alone would end at the nul after
  // four characters; the 12 are four before it, the nul itself, and seven after.
  facts.title = std::string("nul \0 inside", 12);
  facts.artist = "Mötley Crüe ソニック";
  facts.album = std::string(1024, 'a');
  facts.year = "";
  facts.comment = "line\r\nbreak";
  facts.genre = "Drum & Bass";
  return kept;
}

// A failed ASSERT here returns from this helper only, and the test that called it goes on. The
// arrays are compared whole, so bytes past the counts must come back as they were too. Whether
// there is a stream is settled before its fields are read, since both sides may have none.
void expectSameFacts(const std::optional<KeptFacts>& kept, const KeptFacts& stored) {
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->head, stored.head);
  EXPECT_EQ(kept->headCount, stored.headCount);
  EXPECT_EQ(kept->tail, stored.tail);
  EXPECT_EQ(kept->tailCount, stored.tailCount);
  const std::optional<AudioFacts>& found = kept->audio;
  ASSERT_EQ(found.has_value(), stored.audio.has_value());
  if (!found) return;
  EXPECT_EQ(found->bitrateKbps, stored.audio->bitrateKbps);
  EXPECT_EQ(found->sampleRateHz, stored.audio->sampleRateHz);
  EXPECT_EQ(found->durationSeconds, stored.audio->durationSeconds);
  EXPECT_EQ(found->hasTextTag, stored.audio->hasTextTag);
  EXPECT_EQ(found->title, stored.audio->title);
  EXPECT_EQ(found->artist, stored.audio->artist);
  EXPECT_EQ(found->album, stored.audio->album);
  EXPECT_EQ(found->year, stored.audio->year);
  EXPECT_EQ(found->comment, stored.audio->comment);
  EXPECT_EQ(found->genre, stored.audio->genre);
}

// One run that stores the facts under the stamps.
void storeRun(const std::string& path, const std::vector<FileStamp>& stamps, const KeptFacts& facts = awkwardFacts(),
              const DirectoryIdentity& where = kMusic) {
  // Each call is a complete run with a cache object of its own, which is closed on return, so a
  // later open of the path reads the file. All the stamps get the same facts. The check for
  // warnings comes after endRun, so trouble in the last write is seen as well.
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  const auto music = cache->directory(where);
  for (const FileStamp& stamp : stamps) music->store(stamp, facts);
  cache->endRun();
  ASSERT_EQ(warnings.told, std::vector<std::string>{});
}

TEST(SqliteStreamFactsCacheTest, FactsComeBackInALaterRunAsTheyWereStored) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  KeptFacts noLength = awkwardFacts();
  // With no length set, the entry must come back with none, and not with a length of 0.
  noLength.audio->durationSeconds.reset();
  noLength.tail.fill(0xA5);  // a file of 128 bytes or more
  noLength.tailCount = noLength.tail.size();
  KeptFacts noStream = noLength;  // a file that is not an MP3: only the classic readings
  noStream.audio.reset();
  // The tail now differs from that of noLength, so an entry given back with the other's tail would
  // fail the comparison.
  noStream.tail[0] = 0;
  KeptFacts empty;  // an empty file
  {
    // The block closes this cache before the next one opens the file: what is found below was read
    // from disk and is not left over in memory.
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    EXPECT_FALSE(music->find(stampOf(1)));
    music->store(stampOf(1), awkwardFacts());
    music->store(stampOf(2), noLength);
    music->store(stampOf(3), noStream);
    music->store(stampOf(4), empty);
    cache->endRun();
    EXPECT_EQ(warnings.told, std::vector<std::string>{});
  }
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  const auto music = cache->directory(kMusic);
  expectSameFacts(music->find(stampOf(1)), awkwardFacts());
  expectSameFacts(music->find(stampOf(2)), noLength);
  expectSameFacts(music->find(stampOf(3)), noStream);
  expectSameFacts(music->find(stampOf(4)), empty);
  EXPECT_FALSE(music->find(stampOf(5)));
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

// Read from a forged header, such numbers would only turn the next run's cache off.
TEST(SqliteStreamFactsCacheTest, OnlyNumbersAStreamCanHaveAreKept) {
  // One row of numbers and whether the cache is to keep them; a length left out means it is not
  // known.
  struct Numbers {
    int kbps;
    int hz;
    std::optional<int> seconds;
    bool kept;
  };
  // Each refused row is wrong in one number only, mostly by one: 641 is just above 640 kbit/s,
  // 44101 is next to a real sample rate, and 123,457 s is one second more than the stamp's size
  // can last at 8 kbit/s. The kept rows hold the limits themselves.
  const std::vector<Numbers> cases = {
      {640, 8000, 123'456, true},  // the edges: the size of stampOf() lasts 123,456 s at 8 kbit/s
      {0, 0, std::nullopt, true},  // unknown
      {641, 44100, 60, false},    {128, 44101, 60, false}, {128, 44100, 123'457, false}, {128, 44100, -1, false},
  };
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    KeptFacts facts = awkwardFacts();
    facts.audio->bitrateKbps = cases[i].kbps;
    facts.audio->sampleRateHz = cases[i].hz;
    facts.audio->durationSeconds = cases[i].seconds;
    // The row's index is its inode, so the rows do not replace each other. storeRun also requires
    // that no warning is told, so refused numbers are dropped in silence and do not count as
    // trouble with the cache.
    storeRun(path, {stampOf(i)}, facts);
  }
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  const auto music = cache->directory(kMusic);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(music->find(stampOf(i)).has_value(), cases[i].kept) << "case " << i;
  }
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

// It holds the tags of files that other users may not read.
TEST(SqliteStreamFactsCacheTest, ANewCacheIsTheUsersAlone) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(0)});
  using std::filesystem::perms;
  // Only the bits of group and others are looked at here; the next test pins the exact mode.
  EXPECT_EQ(std::filesystem::status(path).permissions() & (perms::group_all | perms::others_all), perms::none);
}

// lstat looks at the name itself and would not follow a link. The mask 07777 keeps the set-id and
// sticky bits along with the permissions, so comparing with 0600 rules those out too.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// SQLite's log and shared memory too, while a run holds them.
TEST(SqliteStreamFactsCacheTest, ANewCacheAndItsLogAreTheUsersAloneWhateverTheUmask) {
  // The mask 0 takes nothing away, so the cache must ask for a narrow mode by itself. The mask
  // 0277 takes away too much: a file created as 0600 would come out as 0400, which its owner may
  // not write, and yet 0600 is expected.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    // The umask belongs to the whole process. It is put back before the first check, and nothing
    // before that may return early, or the tests that follow would run under this mask.
    const mode_t old = ::umask(mask);
    TempDir dir;
    const std::string path = dir.file("facts.sqlite3");
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    cache->directory(kMusic)->store(stampOf(1), awkwardFacts());
    cache->endRun();
    ::umask(old);
    EXPECT_EQ(warnings.told, std::vector<std::string>{}) << "umask " << mask;
    // The cache object is still alive here, and must be: SQLite deletes the log and the shared
    // memory when the last connection closes, which would leave modeOf nothing to look at.
    for (const char* file : {"facts.sqlite3", "facts.sqlite3-wal", "facts.sqlite3-shm"}) {
      EXPECT_EQ(modeOf(dir.file(file)), 0600u) << file << ", umask " << mask;
    }
  }
}

// A file touched, or left by a run under a loose umask, may hold tags already.
TEST(SqliteStreamFactsCacheTest, ACacheOfTheUsersOwnThatOthersMayReadIsMadeTheirsAlone) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(1)});
  // Closing the cache in storeRun removes SQLite's two side files, so empty ones are put back for
  // the next run to find with modes that are too wide.
  for (const char* file : {"facts.sqlite3-wal", "facts.sqlite3-shm"}) dir.write(file, std::string_view());
  for (const char* file : {"facts.sqlite3", "facts.sqlite3-wal", "facts.sqlite3-shm"}) {
    ASSERT_EQ(::chmod(dir.file(file).c_str(), 0644), 0);
  }
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  // The lookup opens the cache. It must still find the entry, which shows that the file was
  // narrowed and used, not made anew.
  expectSameFacts(cache->directory(kMusic)->find(stampOf(1)), awkwardFacts());
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
  for (const char* file : {"facts.sqlite3", "facts.sqlite3-wal", "facts.sqlite3-shm"}) {
    EXPECT_EQ(modeOf(dir.file(file)), 0600u) << file;
  }
  cache->endRun();
}

TEST(SqliteStreamFactsCacheTest, StoresOfManyThreadsAreAllKept) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  // Each of the four threads has its own range of inodes, 0 to 699, 700 to 1399 and so on up to
  // 2799, so no store replaces another and the table must end with 2,800 entries.
  constexpr std::uint64_t kPerThread = 700;  // more than a batch
  {
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    std::vector<std::jthread> threads;
    for (std::uint64_t t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (std::uint64_t i = 0; i < kPerThread; ++i) {
          EXPECT_FALSE(music->find(stampOf(t * kPerThread + i)));
          music->store(stampOf(t * kPerThread + i), awkwardFacts());
        }
      });
    }
    // Destroying a jthread joins it. The run may end only once all the stores were made, so this
    // has to come before endRun.
    threads.clear();
    cache->endRun();
    EXPECT_EQ(warnings.told, std::vector<std::string>{});
  }
  EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), 4 * kPerThread);
}

// What one part of the key is changed to, after the facts were stored under stampOf(7) by kReader.
struct KeyCase {
  const char* name;
  // A plain function pointer, so the lambdas in the cases can capture nothing; what a case needs
  // beyond the stamp goes in the fields below.
  void (*change)(FileStamp&);
  const char* reader = kReader;
  DirectoryIdentity where = kMusic;  // the directory it is asked for in
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class CacheKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The facts are stored under the whole key, then asked for with one part changed. The miss must
// also be quiet: a file that changed is no trouble with the cache.
TEST_P(CacheKeyTest, FactsAreFoundOnlyUnderTheWholeKey) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(7)});
  FileStamp asked = stampOf(7);
  GetParam().change(asked);
  Warnings warnings;
  auto cache = cacheAt(path, warnings, true, GetParam().reader);
  const auto music = cache->directory(GetParam().where);
  EXPECT_FALSE(music->find(asked));
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

// Each case changes a single part of the key, so a part left out of the comparison fails under its
// own name. The times move by one nanosecond, which a time rounded to microseconds or seconds
// would miss. The reader and directory cases leave the stamp as it was. A new part of the key
// needs a case here.
INSTANTIATE_TEST_SUITE_P(Parts, CacheKeyTest,
                         ::testing::Values(KeyCase{"Device", [](FileStamp& s) { s.device += 1; }},
                                           KeyCase{"FileSystem", [](FileStamp& s) { s.fileSystem ^= 1; }},
                                           KeyCase{"Inode", [](FileStamp& s) { s.inode += 1; }},
                                           KeyCase{"Size", [](FileStamp& s) { s.size -= 1; }},
                                           KeyCase{"MtimeByOneNanosecond", [](FileStamp& s) { s.mtimeNs += 1; }},
                                           KeyCase{"CtimeByOneNanosecond", [](FileStamp& s) { s.ctimeNs += 1; }},
                                           KeyCase{"Reader", [](FileStamp&) {}, "reader 2"},
                                           KeyCase{"DirectoryDevice", [](FileStamp&) {}, kReader,
                                                   DirectoryIdentity{kMusic.device + 1, kMusic.inode}},
                                           KeyCase{"DirectoryInode", [](FileStamp&) {}, kReader,
                                                   DirectoryIdentity{kMusic.device, kMusic.inode + 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteStreamFactsCacheTest, AFileReadAgainReplacesItsEntry) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(7)});
  FileStamp rewritten = stampOf(7);
  // Five seconds in nanoseconds, added to ctime alone: size and mtime stay equal, as when a
  // program rewrites a file and sets its old mtime again.
  rewritten.ctimeNs += 5'000'000'000;
  KeptFacts now = awkwardFacts();
  now.audio->title = "rewritten";
  storeRun(path, {rewritten}, now);
  // One row, not two: the store under the new stamp took the place of the old one, so a file that
  // changes often does not fill the table.
  EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), 1);
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  const auto music = cache->directory(kMusic);
  EXPECT_FALSE(music->find(stampOf(7)));
  expectSameFacts(music->find(rewritten), now);
}

// Files of one directory, more than the first fetch takes: the rest come in parts.
std::vector<FileStamp> manyStamps() {
  // Three times the first fetch, so at least two thirds of the entries must come by later fetches
  // or single lookups. The inodes start at 1000, apart from the small numbers used elsewhere.
  std::vector<FileStamp> stamps;
  for (std::uint64_t i = 0; i < 3 * SqliteStreamFactsCache::kFirstFetched; ++i) stamps.push_back(stampOf(1000 + i));
  return stamps;
}

// Asks for every stamp from several threads at once; how many were found.
std::size_t foundOf(DirectoryFactsCache& directory, const std::vector<FileStamp>& stamps) {
  // Thread t asks for places t, t + 6, t + 12 and so on, so each stamp is asked for exactly once
  // and the count can be compared with the number of stamps. The inner block joins the threads
  // before the count is read.
  constexpr std::size_t kThreads = 6;
  std::atomic<std::size_t> found{0};
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = t; i < stamps.size(); i += kThreads) {
          if (directory.find(stamps[i])) ++found;
        }
      });
    }
  }
  return found;
}

TEST(SqliteStreamFactsCacheTest, ADirectorysEntriesAreHeldOnceFetched) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  const std::vector<FileStamp> stamps = manyStamps();
  storeRun(path, stamps);
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  const auto music = cache->directory(kMusic);
  EXPECT_EQ(foundOf(*music, stamps), stamps.size());
  // No file is looked up in the table any more: lookups after the run's read transactions would
  // find none.
  cache->endRun();
  // With the table emptied by another connection, whatever is still found below can only come from
  // what the cache holds in memory.
  CacheFile(path).execute("DELETE FROM stream_facts");
  EXPECT_EQ(foundOf(*music, stamps), stamps.size());
  // The inode is among the entries held, but the mtime differs by a nanosecond: an entry in memory
  // must match the whole stamp, as one in the table does.
  FileStamp changed = stamps[17];
  changed.mtimeNs += 1;
  EXPECT_FALSE(music->find(changed));
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

TEST(SqliteStreamFactsCacheTest, EntriesFetchedAheadServeEveryHandleOnTheDirectoryUntilTheLastGoes) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  const std::vector<FileStamp> stamps = manyStamps();
  storeRun(path, stamps);
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  {
    // This handle stays open while the second is made, and that keeps the fetched entries for
    // both. The table is emptied in between, so the second handle cannot have fetched them itself.
    // Once the block ends both are gone, and a new handle reads the empty table.
    const auto ahead = cache->directory(kMusic);
    ahead->fetchAhead();
    EXPECT_EQ(foundOf(*ahead, stamps), stamps.size());
    cache->endRun();
    CacheFile(path).execute("DELETE FROM stream_facts");
    const auto walk = cache->directory(kMusic);
    EXPECT_EQ(foundOf(*walk, stamps), stamps.size()) << "what the first handle fetched";
    EXPECT_FALSE(cache->directory(kElsewhere)->find(stamps[0]));
  }
  EXPECT_EQ(foundOf(*cache->directory(kMusic), stamps), 0u) << "fetched again, from the table as it is now";
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

TEST(SqliteStreamFactsCacheTest, BeyondTheEntriesHeldEachFileIsLookedUpByItself) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  const std::vector<FileStamp> stamps = manyStamps();
  storeRun(path, stamps);
  // Fewer than the stamps stored, so some entries are left out of memory on purpose. The first
  // pass must find them all the same, by single lookups in the table.
  constexpr std::size_t kMostHeld = SqliteStreamFactsCache::kFirstFetched + 100;
  Warnings warnings;
  auto cache = cacheAt(path, warnings, true, kReader, false, kMostHeld);
  const auto music = cache->directory(kMusic);
  EXPECT_EQ(foundOf(*music, stamps), stamps.size());
  cache->endRun();
  CacheFile(path).execute("DELETE FROM stream_facts");
  // Now that the table is empty, this counts the entries held. At least the first fetch must be
  // there and never more than the limit; the exact number between the two is left open.
  const std::size_t held = foundOf(*music, stamps);
  EXPECT_LE(held, kMostHeld);
  EXPECT_GE(held, SqliteStreamFactsCache::kFirstFetched);
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

// A file with hard links in two directories has one stamp for both. The titles differ so that an
// entry given back for the wrong directory is noticed, and the second store must not replace the
// first.
TEST(SqliteStreamFactsCacheTest, AFileReadInTwoDirectoriesIsKeptInEach) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  KeptFacts there = awkwardFacts();
  there.audio->title = "there";
  storeRun(path, {stampOf(7)}, awkwardFacts(), kMusic);
  storeRun(path, {stampOf(7)}, there, kElsewhere);
  EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), 2);
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  expectSameFacts(cache->directory(kMusic)->find(stampOf(7)), awkwardFacts());
  expectSameFacts(cache->directory(kElsewhere)->find(stampOf(7)), there);
  cache->endRun();
}

TEST(SqliteStreamFactsCacheTest, ARunThatFindsWhatItNeedsTodayWritesNothing) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(1), stampOf(2)});
  // Another connection sees a new data_version for every commit made by any other.
  CacheFile observer(path);
  // SQLite's data_version means something only when compared with an earlier value from the same
  // connection, so the observer stays open to the end of the test.
  const std::int64_t before = observer.integer("PRAGMA data_version");
  {
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    EXPECT_TRUE(music->find(stampOf(1)));
    EXPECT_TRUE(music->find(stampOf(2)));
    EXPECT_FALSE(music->find(stampOf(3)));
    cache->endRun();
    // Checked after endRun and once more after the cache is closed, since either could write. The
    // entries were stored today, so finding them leaves no day to update, and a miss with no store
    // after it leaves nothing to add.
    EXPECT_EQ(observer.integer("PRAGMA data_version"), before);
  }
  EXPECT_EQ(observer.integer("PRAGMA data_version"), before);
}

TEST(SqliteStreamFactsCacheTest, EntriesFoundAreSeenTodayAndThoseUnseenForNinetyDaysGo) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(1), stampOf(2), stampOf(3), stampOf(4), stampOf(5)});
  const std::int64_t today = CacheFile::today();
  {
    CacheFile file(path);
    // 1: found in the run below; 2: 89 days unseen; 3: 90 days; 4: a year; 5: seen today.
    for (const auto& [inode, days] : {std::pair{1, 200}, {2, 89}, {3, 90}, {4, 365}}) {
      // Entry 1 is aged well past the limit, yet it is the one the run asks for, so being found
      // must save it. Entries 2 and 3 stand on either side of the limit: 89 days stay, 90 go.
      file.execute("UPDATE stream_facts SET seen_day = " + std::to_string(today - days) +
                   " WHERE inode = " + std::to_string(inode));
    }
  }
  {
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    // Finding an entry last seen 200 days ago gives the run something to write, its new day, so
    // expiry runs without aDayPasses being called first.
    EXPECT_TRUE(music->find(stampOf(1)));
    cache->endRun();
    EXPECT_EQ(warnings.told, std::vector<std::string>{});
  }
  CacheFile file(path);
  // Lists inode and days unseen for each entry left, in order of inode. Entries 3 and 4 are gone,
  // and entry 2 still has its 89 days because no lookup touched it.
  EXPECT_EQ(file.text("SELECT group_concat(inode || ':' || (" + std::to_string(today) +
                      " - seen_day), ' ') FROM (SELECT * FROM stream_facts ORDER BY inode)"),
            "1:0 2:89 5:0");
}

// Entries 2 to `last` as copies of entry 1, seen on `seenDay`.
void copyEntry(const std::string& path, std::int64_t last, std::int64_t seenDay) {
  // The counter runs from 2 to `last` and takes the place of the inode; the other columns but the
  // day are copied. With `last` 5 it adds 2, 3, 4 and 5, so the table then holds `last` entries,
  // entry 1 included. It adds inode 2 even for a smaller `last`.
  CacheFile(path).execute("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(last) +
                          ") INSERT INTO stream_facts SELECT directory_device, directory_inode, part, device, "
                          "file_system, i, size, mtime_ns, ctime_ns, reader, " +
                          std::to_string(seenDay) + ", facts FROM stream_facts, n WHERE inode = 1");
}

// The walk for expiry moves once a day in a run that writes nothing else.
void aDayPasses(const std::string& path) { CacheFile(path).execute("UPDATE expiry_walk SET day = day - 1"); }

TEST(SqliteStreamFactsCacheTest, ARunRemovesABoundedNumberOfExpiredEntries) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(1)});
  constexpr int kExtra = 3;
  copyEntry(path, SqliteStreamFactsCache::kMostExpiredPerRun + kExtra, 0);
  // Entry 1 was stored as seen today; now it is as old as its copies, and every entry in the table
  // has expired.
  CacheFile(path).execute("UPDATE stream_facts SET seen_day = 0");
  for (const int left : {kExtra, 0}) {
    aDayPasses(path);
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    // No entry has inode 0. The lookup opens the cache but marks nothing as seen, so it saves no
    // entry from expiry.
    EXPECT_FALSE(music->find(stampOf(0)));
    cache->endRun();
    EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), left);
  }
}

TEST(SqliteStreamFactsCacheTest, ExpiryWalksOnFromWhereItStoppedAndBeginsAgainPastTheEnd) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(1)});
  // Three more than one run examines, so the first walk stops short of the end and the second has
  // only a few entries left.
  constexpr std::int64_t kEntries = SqliteStreamFactsCache::kExaminedPerRun + 3;
  copyEntry(path, kEntries, CacheFile::today());
  // The inode of the entry at this place in the table's order, made expired.
  const auto expireAt = [&](std::size_t place) {
    // Places count from 0 in the order of part and inode. Setting the day moves no entry, so a
    // later call still counts the same places until a run deletes something. The inode is enough
    // to name the entry, as copyEntry gives each one its own.
    CacheFile file(path);
    const std::string inode = std::to_string(
        file.integer("SELECT inode FROM stream_facts ORDER BY part, inode LIMIT 1 OFFSET " + std::to_string(place)));
    file.execute("UPDATE stream_facts SET seen_day = 0 WHERE inode = " + inode);
    return inode;
  };
  const auto kept = [&](const std::string& inode) {
    return CacheFile(path).integer("SELECT count(*) FROM stream_facts WHERE inode = " + inode) == 1;
  };
  const auto runADayLater = [&] {
    aDayPasses(path);
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    EXPECT_FALSE(cache->directory(kMusic)->find(stampOf(0)));  // the cache is opened by a first lookup
    cache->endRun();
    EXPECT_EQ(warnings.told, std::vector<std::string>{});
  };
  const std::string first = expireAt(0);
  // With places counted from 0, this is the first entry after those the first walk examines. It
  // has expired already, but must outlive the first run and go in the second.
  const std::string beyondTheFirstWalk = expireAt(SqliteStreamFactsCache::kExaminedPerRun);
  runADayLater();
  EXPECT_FALSE(kept(first));
  EXPECT_TRUE(kept(beyondTheFirstWalk));
  runADayLater();
  EXPECT_FALSE(kept(beyondTheFirstWalk));
  // The place is looked up anew because the former first entry is deleted. It expires only after
  // the second walk has passed the end, so it can go only if the third walk begins again at the
  // start.
  const std::string newFirst = expireAt(0);
  runADayLater();
  EXPECT_FALSE(kept(newFirst));
  EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), kEntries - 3);
}

// Two first runs at once on a new file: the one that finds the other writing waits for it, as
// it waits in any other write.
TEST(SqliteStreamFactsCacheTest, ANewCacheAnotherRunWritesIsWaitedFor) {
  TempDir dir;
  const std::string path = dir.write("facts.sqlite3", std::string_view());
  testing::CacheFile other(path);
  // Takes the write lock at once, where a plain BEGIN would wait for the first statement, so the
  // cache is sure to meet another writer.
  other.execute("BEGIN IMMEDIATE");
  // The commit comes 300 ms later, while the cache below tries to write. The thread has to be
  // joined before its object is destroyed or the program ends, so nothing before the join may
  // return early.
  std::thread commit([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.execute("COMMIT");
  });
  Warnings warnings;
  {
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    music->store(stampOf(7), awkwardFacts());
    cache->endRun();
  }
  commit.join();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
  EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), 1);
}

TEST(SqliteStreamFactsCacheTest, ACacheOfAnEarlierVersionIsMadeAgainQuietly) {
  // 1: a first layout; 2: the streams' columns required, so only MP3s were kept; 3: no directory;
  // 4: the reader's version in each entry, and an index by the day seen; 5: last bytes that are
  // no tag kept as they were.
  for (const char* earlierVersion : {"1", "2", "3", "4", "5"}) {
    SCOPED_TRACE(earlierVersion);
    TempDir dir;
    const std::string path = dir.write("facts.sqlite3", std::string_view());
    {
      CacheFile earlier(path);
      // The application id marks the file as this program's and the version as an older one. The
      // same small table stands in for each earlier layout: it has the name used now but lacks
      // most columns, so keeping it would make the first store fail.
      earlier.execute(std::string("PRAGMA application_id = 1836069736; PRAGMA user_version = ") + earlierVersion +
                      "; CREATE TABLE stream_facts (device INTEGER, file_system INTEGER, inode INTEGER, title TEXT "
                      "NOT NULL); INSERT INTO stream_facts VALUES (1, 2, 3, 'old')");
    }
    storeRun(path, {stampOf(7)});
    Warnings warnings;
    auto cache = cacheAt(path, warnings);
    const auto music = cache->directory(kMusic);
    expectSameFacts(music->find(stampOf(7)), awkwardFacts());
    cache->endRun();
    EXPECT_EQ(warnings.told, std::vector<std::string>{});
    // Only the entry stored now: the old row was dropped with its table and not carried over.
    EXPECT_EQ(CacheFile(path).integer("SELECT count(*) FROM stream_facts"), 1);
    // When the layout changes, this number rises with it and the former one joins the list at the
    // top.
    EXPECT_EQ(CacheFile(path).integer("PRAGMA user_version"), 6);
  }
}

// An entry changed behind the cache's back: entry 1 holds a stream, entry 2 none.
struct DamagedEntryCase {
  const char* name;
  std::uint64_t inode;
  // Becomes the SET clause of an UPDATE. Numbers in the facts are little-endian: X'81020000' is
  // 641, X'45AC0000' is 44101 and X'41E20100' is 123,457, each one past what may be kept.
  const char* change;  // what is set in that entry
};

void PrintTo(const DamagedEntryCase& c, std::ostream* out) { *out << c.name; }

class DamagedEntryTest : public ::testing::TestWithParam<DamagedEntryCase> {};

// One bad entry is enough to give the cache up for the run. The entry itself is not found, the
// intact one is no longer looked for, and a single warning covers both.
TEST_P(DamagedEntryTest, IsNotTakenForFactsAndTheCacheIsLeft) {
  const DamagedEntryCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  KeptFacts noStream;
  noStream.headCount = 4;
  storeRun(path, {stampOf(1)}, awkwardFacts());
  storeRun(path, {stampOf(2)}, noStream);
  CacheFile(path).execute(std::string("UPDATE stream_facts SET ") + c.change +
                          " WHERE inode = " + std::to_string(c.inode));
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  const auto music = cache->directory(kMusic);
  EXPECT_FALSE(music->find(stampOf(c.inode)));
  // 3 minus the inode is the other entry: 2 for 1, and 1 for 2.
  EXPECT_FALSE(music->find(stampOf(3 - c.inode))) << "a cache found corrupt is not asked again";
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{path + ": an entry does not hold what was stored"});
}

// The facts' bytes: the head's count and bytes, the tail's, then 0 for no stream or 1 and the
// stream's facts (12 bytes of numbers, a byte of flags, the texts by their lengths).
INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedEntryTest,
    ::testing::Values(
        DamagedEntryCase{"StreamCut", 1, "facts = substr(facts, 1, length(facts) - 1)"},
        DamagedEntryCase{"StreamWithMore", 1, "facts = CAST(facts || X'00' AS BLOB)"},
        DamagedEntryCase{"TitleLongerThanTheFacts", 1, "facts = CAST(substr(facts, 1, 19) || X'FFFFFF7F' AS BLOB)"},
        DamagedEntryCase{"NoStreamButMore", 2, "facts = X'00000000'"},
        DamagedEntryCase{"HeadTooLong", 2, "facts = X'0500000000000000'"},
        DamagedEntryCase{"TailCut", 2, "facts = CAST(X'007F' || zeroblob(127) || X'00' AS BLOB)"},
        DamagedEntryCase{"UnknownStreamMark", 2, "facts = X'000002'"},
        DamagedEntryCase{"FactsAsText", 2, "facts = 'text'"},
        // Numbers no MPEG stream has; the bitrate starts at the 7th byte.
        DamagedEntryCase{"BitrateOfAllOnes", 1,
                         "facts = CAST(substr(facts, 1, 6) || X'FFFFFFFF' || substr(facts, 11) AS BLOB)"},
        DamagedEntryCase{"BitrateAbove640", 1,
                         "facts = CAST(substr(facts, 1, 6) || X'81020000' || substr(facts, 11) AS BLOB)"},
        DamagedEntryCase{"SampleRateOutsideMpeg", 1,
                         "facts = CAST(substr(facts, 1, 10) || X'45AC0000' || substr(facts, 15) AS BLOB)"},
        DamagedEntryCase{"LengthBelowZero", 1,
                         "facts = CAST(substr(facts, 1, 14) || X'00000080' || substr(facts, 19) AS BLOB)"},
        DamagedEntryCase{"LongerThanTheFileAt8Kbps", 1,
                         "facts = CAST(substr(facts, 1, 14) || X'41E20100' || substr(facts, 19) AS BLOB)"},
        DamagedEntryCase{"SizeAsText", 2, "size = 'large'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Earlier versions set the flags' first bit (the entry's 19th byte) for a file that ended with an
// ID3v1 tag: the caches they left keep their entries.
TEST(SqliteStreamFactsCacheTest, AnEntryWithTheFormerId3v1FlagIsFound) {
  TempDir dir;
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(1)});
  // Byte 19 is the flags' byte, after six bytes up to the stream mark and twelve of numbers. The
  // value 07 sets the lowest bit along with two others, and the facts must still compare equal,
  // with their length and text tag.
  CacheFile(path).execute(
      "UPDATE stream_facts SET facts = CAST(substr(facts, 1, 18) || X'07' || substr(facts, 20) AS BLOB)");
  Warnings warnings;
  auto cache = cacheAt(path, warnings);
  expectSameFacts(cache->directory(kMusic)->find(stampOf(1)), awkwardFacts());
  cache->endRun();
  EXPECT_EQ(warnings.told, std::vector<std::string>{});
}

TEST(SqliteStreamFactsCacheTest, ACacheOfALaterVersionIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.write("facts.sqlite3", std::string_view());
  CacheFile(path).execute("PRAGMA application_id = 1836069736; PRAGMA user_version = 99; CREATE TABLE later (x)");
  // The connection above was a temporary, closed at the end of its statement, so these are the
  // file's settled bytes to compare with at the end.
  const std::string before = readFile(path);
  for (const bool chosen : {true, false}) {
    Warnings warnings;
    auto cache = cacheAt(path, warnings, chosen);
    const auto music = cache->directory(kMusic);
    music->store(stampOf(1), awkwardFacts());
    EXPECT_FALSE(music->find(stampOf(1)));
    cache->endRun();
    // The reason is told only for a place the user chose; at the default place the run goes on
    // without the cache and says nothing.
    EXPECT_EQ(warnings.told, chosen ? std::vector<std::string>{path + ": made by a later version of mp3tohtml"}
                                    : std::vector<std::string>{});
  }
  EXPECT_TRUE(readFile(path) == before) << "the file changed";
}

// A cache file that cannot be used, made in dir; the path of the cache.
struct TroubleCase {
  const char* name;
  std::string (*make)(const TempDir& dir);
  bool toldAtTheDefaultPlace;  // corrupt or locked: told even when the place was not chosen
};

void PrintTo(const TroubleCase& c, std::ostream* out) { *out << c.name; }

// A cache, or its log, that another user may write could tell of tags that no file has.
std::string writableByOthers(const TempDir& dir) {
  // The cache is made properly first and opened to others afterwards. It holds the entry for
  // stampOf(0), which the test asks for, so a cache used in spite of its mode would show as a hit.
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(0)});
  std::filesystem::permissions(path, std::filesystem::perms::all);
  return path;
}

std::string logWritableByOthers(const TempDir& dir) {
  const std::string path = dir.file("facts.sqlite3");
  storeRun(path, {stampOf(0)});
  // The cache file keeps its narrow mode; only the log beside it is writable by others. SQLite
  // reads the log as part of the database, so it has to be refused for the log alone.
  std::filesystem::permissions(dir.write("facts.sqlite3-wal", std::string(4096, '\0')), std::filesystem::perms::all);
  return path;
}

std::string inADirectoryOthersMayWrite(const TempDir& dir) {
  const std::string shared = dir.mkdir("shared");
  std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const std::string path = shared + "/facts.sqlite3";
  // Made elsewhere and then moved in, because a new cache is refused in such a directory. Moving
  // keeps the file's own narrow mode, so the directory is the only thing wrong with it.
  storeRun(dir.file("facts.sqlite3"), {stampOf(0)});
  std::filesystem::rename(dir.file("facts.sqlite3"), path);
  return path;
}

// Nothing is made there: not even an empty file for the next run to find.
std::string newInADirectoryOthersMayWrite(const TempDir& dir) {
  const std::string shared = dir.mkdir("shared");
  std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  return shared + "/facts.sqlite3";
}

std::string symbolicLink(const TempDir& dir) {
  const std::string target = dir.file("elsewhere.sqlite3");
  // The target is a good cache with an entry the test asks for, so following the link would show
  // as a hit.
  storeRun(target, {stampOf(0)});
  std::filesystem::create_symlink(target, dir.file("facts.sqlite3"));
  return dir.file("facts.sqlite3");
}

class CacheTroubleTest : public ::testing::TestWithParam<std::tuple<TroubleCase, bool>> {};

// Each kind of trouble runs twice, for a chosen place and for the default one. Lookups and stores
// go on as in a normal run and must do nothing: no hit, no change to a file that was there, and
// nothing made where there was none.
TEST_P(CacheTroubleTest, TheRunGoesOnWithoutTheCacheAndLeavesItAsItWas) {
  const auto& [c, chosen] = GetParam();
  TempDir dir;
  const std::string path = c.make(dir);
  const bool isFile = std::filesystem::is_regular_file(path);
  // symlink_status looks at the name itself, so a link counts as existing whatever it points to.
  // The line before follows links: for the symbolic link the bytes compared are those of its
  // target.
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path));
  const std::string before = isFile ? readFile(path) : "";
  Warnings warnings;
  {
    // Directories are made only for the default place, which is why the last argument is the
    // opposite of `chosen`.
    auto cache = cacheAt(path, warnings, chosen, kReader, !chosen);
    const auto music = cache->directory(kMusic);
    for (std::uint64_t i = 0; i < 3; ++i) {
      EXPECT_FALSE(music->find(stampOf(i)));
      music->store(stampOf(i), awkwardFacts());
    }
    cache->endRun();
  }
  if (chosen || c.toldAtTheDefaultPlace) {
    // Three lookups and three stores meet the same trouble, and it is told once for the run.
    ASSERT_EQ(warnings.told.size(), 1u);
    EXPECT_EQ(warnings.told[0].rfind(path + ": ", 0), 0u) << warnings.told[0];
  } else {
    EXPECT_EQ(warnings.told, std::vector<std::string>{});
  }
  if (isFile) {
    EXPECT_TRUE(readFile(path) == before) << "the file changed";
  }
  if (!existed) {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << "made where it was refused";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CacheTroubleTest,
    ::testing::
        Combine(
            ::testing::Values(
                TroubleCase{"NoDatabase",
                            [](const TempDir& dir) { return dir.write("facts.sqlite3", std::string(8192, 'x')); },
                            true},
                TroubleCase{"DamagedDatabase",
                            [](const TempDir& dir) {
                              const std::string path = dir.file("facts.sqlite3");
                              storeRun(path, {stampOf(0), stampOf(1)});
                              std::string bytes = readFile(path);
                              // The first 4096 bytes, a page of SQLite's default size, stay as
                              // they were, so the file still opens as a cache of this program and
                              // the damage shows only when the pages after it are read.
                              for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
                              return dir.write("facts.sqlite3", bytes);
                            },
                            true},
                TroubleCase{"AnotherProgramsDatabase",
                            [](const TempDir& dir) {
                              const std::string path = dir.file("facts.sqlite3");
                              // A sound SQLite database that is not empty and lacks the cache's
                              // application id. It must be neither used nor made over, so the
                              // other program's notes survive.
                              dir.write("facts.sqlite3", std::string_view());
                              CacheFile(path).execute(
                                  "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
                              return path;
                            },
                            true},
                TroubleCase{"WritableByOthers", writableByOthers, true},
                TroubleCase{"LogWritableByOthers", logWritableByOthers, true},
                TroubleCase{"ASymbolicLink", symbolicLink, false},
                TroubleCase{"InADirectoryOthersMayWrite", inADirectoryOthersMayWrite, true},
                TroubleCase{"NewInADirectoryOthersMayWrite", newInADirectoryOthersMayWrite, true},
                TroubleCase{"NewBesideALogThatIsNoFile",
                            [](const TempDir& dir) {
                              // There is no cache file yet, and the place of its log is taken by a
                              // directory. The test requires that the cache file is not left
                              // behind.
                              dir.mkdir("facts.sqlite3-wal");
                              return dir.file("facts.sqlite3");
                            },
                            true},
                TroubleCase{"ADirectory", [](const TempDir& dir) { return dir.mkdir("facts.sqlite3"); }, false},
                TroubleCase{
                    "PlaceThatCannotBeMade",
                    [](const TempDir& dir) {
                      // A plain file stands where a parent directory is needed, so the place
                      // cannot be made even when making directories is allowed.
                      dir.write("cache", std::string_view("a file where the directory would be"));
                      return dir.file("cache/mp3tohtml/facts.sqlite3");
                    },
                    false}),
            ::testing::Bool()),
    [](const auto& info) {
      // Both runs of a case need names of their own, such as NoDatabaseChosen and
      // NoDatabaseByDefault, since GoogleTest refuses duplicates.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Chosen" : "ByDefault");
    });

}  // namespace
}  // namespace mp3tohtml
