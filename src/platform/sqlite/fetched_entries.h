#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mp3tohtml {

// A file as the cache's table orders its entries within a directory: its part of the directory's
// entries, then its numbers as SQLite holds them, signed.
struct FileKey {
  std::int64_t part = 0;
  std::int64_t device = 0;
  std::int64_t fileSystem = 0;
  std::int64_t inode = 0;
  auto operator<=>(const FileKey&) const = default;
};

// What one entry proves of its file besides its key.
struct EntryStamp {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const EntryStamp&) const = default;
};

// Entries of one directory as a fetch read them, in the table's order, each with its facts'
// packed bytes; found by key through a table of their keys' hashes. Read by many threads once
// sealed.
// A large directory's entries are held all at once beside its rows, so each is a record of some
// 20 bytes and its facts with their runs of zeros (an ID3v1 tag's padding, the high bytes of the
// packed numbers) folded, in blocks that never move: a vector that doubles as a fetch grows holds
// half again to twice what it needs, and the blocks it leaves stay in the heap.
class FetchedEntries {
 public:
  struct Found {
    bool seenBeforeToday = false;
    std::vector<std::uint8_t> facts;
  };

  // After every entry added before: the fetch reads them in order. False when no more can be
  // held (some 4 GiB): the entry is not.
  bool add(const FileKey& key, const EntryStamp& stamp, bool seenBeforeToday, std::span<const std::uint8_t> facts);
  // Every entry added: they may be found.
  void seal();
  void clear();
  std::size_t size() const { return count_; }
  std::optional<FileKey> lastKey() const;
  // What the entries take in the heap.
  std::size_t bytesHeld() const;

  // The entry of this key when it was made of a file of this stamp.
  std::optional<Found> find(const FileKey& key, const EntryStamp& stamp) const;

 private:
  struct Record;
  Record recordAt(std::uint32_t location) const;

  std::vector<std::vector<std::uint8_t>> blocks_;
  std::size_t count_ = 0;
  std::optional<FileKey> last_;
  // The device and file system of the first entry, which nearly every other shares.
  std::int64_t device_ = 0;
  std::int64_t fileSystem_ = 0;
  // Each entry's block << 16 | offset, + 1, at its key's hash or, taken, at the next free slot
  // after it; 0: free.
  std::vector<std::uint32_t> slots_;
  unsigned slotBits_ = 0;
};

}  // namespace mp3tohtml
