/*
 * Tests an in-memory store of file entries, each a key, a stamp, a seen flag and a run of fact
 * bytes. Entries go in through add, seal ends the filling, and lookups by key and stamp follow.
 * One table of cases feeds both the filling helper and the test that reads the entries back, so
 * the two must walk it in the same order. The last test fills a store of its own to measure its
 * memory.
 */
#include "platform/sqlite/fetched_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mp3tohtml {
namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

struct EntryCase {
  const char* name;
  FileKey key;
  EntryStamp stamp;
  std::vector<std::uint8_t> facts;
};

// Each value keeps only its low eight bits, so callers stay within 0 to 255.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int value : values) out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

// The zeros sit between a 7 and a 9, so a run of 257 gives 259 bytes and a lost or extra zero
// shows in the comparison.
std::vector<std::uint8_t> zerosBetween(std::size_t count) {
  std::vector<std::uint8_t> out{7};
  out.insert(out.end(), count, 0);
  out.push_back(9);
  return out;
}

// After the first, which gives the device and file system most share, in the table's order.
const std::vector<EntryCase>& cases() {
  // Keys ascend field by field, so a new case belongs at its sorted place; the last row is also
  // what lastKey is checked against.
  static const std::vector<EntryCase> all = {
      {"NoFacts", {0, 2049, 77, 10}, {0, 1, 1}, {}},
      {"NoZero", {0, 2049, 77, 11}, {440, 1'700'000'000'000'000'000, 1'700'000'000'000'000'000}, bytes({1, 2, 3})},
      {"OneZeroInside", {1, 2049, 77, 12}, {1, 2, 3}, bytes({5, 0, 5})},
      {"ZerosAtTheEnd", {1, 2049, 77, 13}, {1, 2, 3}, bytes({5, 0, 0, 0})},
      {"OnlyZeros", {2, 2049, 77, 14}, {128, 5, 4}, std::vector<std::uint8_t>(128, 0)},
      {"RunOfAFoldAndOne", {2, 2049, 77, 15}, {1, 2, 3}, zerosBetween(257)},
      {"RunOfManyFolds", {3, 2049, 77, 16}, {1, 2, 3}, zerosBetween(1000)},
      {"AnotherDisk", {3, 2050, -5, 17}, {1, 2, 3}, bytes({0, 255})},
      {"CtimeBeforeMtime", {4, 2049, 77, 18}, {1, kMost, kLeast}, bytes({255, 0})},
      {"ExtremeNumbers", {kMost, kLeast, kMost, kLeast}, {kLeast, kLeast, kMost}, bytes({1})},
  };
  return all;
}

FetchedEntries fetchedFromCases() {
  FetchedEntries entries;
  bool seen = false;
  for (const EntryCase& c : cases()) {
    // The flag alternates from false, a pattern the reading test repeats. EXPECT is used because
    // gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(entries.add(c.key, c.stamp, seen, c.facts));
    seen = !seen;
  }
  entries.seal();
  return entries;
}

TEST(FetchedEntriesTest, EveryEntryIsFoundAsItWasAdded) {
  const FetchedEntries entries = fetchedFromCases();
  EXPECT_EQ(entries.size(), cases().size());
  EXPECT_EQ(entries.lastKey(), cases().back().key);
  bool seen = false;
  for (const EntryCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::optional<FetchedEntries::Found> found = entries.find(c.key, c.stamp);
    // Stops here on a miss, since the next lines dereference the result.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->facts, c.facts);
    EXPECT_EQ(found->seenBeforeToday, seen);
    seen = !seen;
  }
}

TEST(FetchedEntriesTest, AnotherStampOrKeyFindsNothing) {
  const FetchedEntries entries = fetchedFromCases();
  const EntryCase& c = cases()[1];
  // Each stamp differs from the stored one by one in a single field, such as size 441 for 440, so
  // a lookup that ignored that field would fail here.
  for (EntryStamp other : {EntryStamp{c.stamp.size + 1, c.stamp.mtimeNs, c.stamp.ctimeNs},
                           EntryStamp{c.stamp.size, c.stamp.mtimeNs - 1, c.stamp.ctimeNs},
                           EntryStamp{c.stamp.size, c.stamp.mtimeNs, c.stamp.ctimeNs + 1}}) {
    EXPECT_FALSE(entries.find(c.key, other));
  }
  EXPECT_FALSE(entries.find(FileKey{0, 2049, 77, 99}, c.stamp));
  EXPECT_FALSE(entries.find(FileKey{0, 2049, 78, 11}, c.stamp)) << "the same inode on another disk";
  EXPECT_FALSE(FetchedEntries().find(c.key, c.stamp));
}

// A stream's facts with a tag padded as taggers pad it: a large directory's entries are held
// beside its rows, in less than their packed bytes.
TEST(FetchedEntriesTest, ManyEntriesHoldLessThanTheirFacts) {
  std::vector<std::uint8_t> facts = bytes({4, 0xFF, 0xFB, 0x90, 0x64, 128, 'T', 'A', 'G'});
  for (const std::string field : {"Night + Day", "Someone", "Greatest Hits"}) {
    // Each field fills 30 bytes; a name longer than that would wrap the unsigned subtraction.
    facts.insert(facts.end(), field.begin(), field.end());
    facts.insert(facts.end(), 30 - field.size(), 0);
  }
  facts.resize(facts.size() + 4 + 30 + 1, 0);
  const std::vector<std::uint8_t> stream =
      bytes({1,   128, 0,   0,   0,   0x44, 0xAC, 0,   0,   200, 0, 0, 0, 6,   11,  0,   0,   0,   'N', 'i',
             'g', 'h', 't', ' ', '+', ' ',  'D',  'a', 'y', 7,   0, 0, 0, 'S', 'o', 'm', 'e', 'o', 'n', 'e',
             0,   0,   0,   0,   0,   0,    0,    0,   0,   0,   0, 0, 0, 0,   0,   0,   0,   0,   0,   0});
  facts.insert(facts.end(), stream.begin(), stream.end());
  constexpr std::size_t kEntries = 20'000;
  FetchedEntries entries;
  for (std::size_t i = 0; i < kEntries; ++i) {
    const auto inode = static_cast<std::int64_t>(100'000 + i);
    ASSERT_TRUE(entries.add(FileKey{0, 2049, 77, inode},
                            EntryStamp{4'000'000, 1'700'000'000'000'000'000 + inode, 1'700'000'000'000'000'000 + inode},
                            false, facts));
  }
  entries.seal();
  // The facts are 194 bytes (99 of head and fields, 35 zeros, 60 of stream), so the limit is
  // 3,880,000 bytes, with no allowance for keys and stamps.
  EXPECT_LT(entries.bytesHeld(), kEntries * facts.size());
  // The entry added at i = 7: inode 100,007, with both times offset by the same number.
  ASSERT_TRUE(entries.find(FileKey{0, 2049, 77, 100'007},
                           EntryStamp{4'000'000, 1'700'000'000'000'100'007, 1'700'000'000'000'100'007}));
}

}  // namespace
}  // namespace mp3tohtml
