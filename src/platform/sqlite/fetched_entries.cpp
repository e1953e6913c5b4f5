/*
 * Packs a directory's entries as variable-length records into append-only byte blocks and finds
 * them by key through a hash table with linear probing. Entries are added first, then sealing
 * walks the blocks and fills the table, and only then can a lookup meet them; one added later
 * stays unfound until the next sealing. A lookup decodes the records it probes in place and
 * unfolds the facts only of the one that matches. Adding and decoding share one byte layout, so a
 * change to either must be made in both.
 */
#include "platform/sqlite/fetched_entries.h"

#include <algorithm>

namespace mp3tohtml {

namespace {

// The records of some thousand entries; a larger one has a block of its own.
constexpr std::size_t kBlock = 64 * 1024;
// A location is a block's index and an offset below kBlock in 32 bits, + 1.
constexpr std::size_t kMostBlocks = 0xFFFF;

// Bits of a record's first byte; 3 means both.
constexpr std::uint8_t kSeenBeforeToday = 1;
constexpr std::uint8_t kOwnDisk = 2;  // the entry's device and file system follow its part

// The top bits of a multiplicative hash: the inode tells a directory's files apart, the rest
// only disks.
std::size_t slotOf(const FileKey& key, unsigned bits) {
  // The part is left out, so keys differing only in it share a slot and are told apart by the full
  // comparison in find.
  const auto mixed = (static_cast<std::uint64_t>(key.inode) ^ static_cast<std::uint64_t>(key.device) << 32 ^
                      static_cast<std::uint64_t>(key.fileSystem) << 16) *
                     0xD6E8FEB86659FD93u;
  // bits must be at least 1, as shifting 64 bits by 64 is undefined; seal starts at 1 for this.
  return static_cast<std::size_t>(mixed >> (64 - bits));
}

// Seven bits a byte, low first; small numbers of either sign take few.
void appendNumber(std::int64_t value, std::vector<std::uint8_t>& out) {
  // The sign goes to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. So 300 becomes 600 and is
  // written as 0xD8 0x04.
  auto zigzag = static_cast<std::uint64_t>(value) << 1 ^ static_cast<std::uint64_t>(value >> 63);
  while (zigzag >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(zigzag | 0x80));
    zigzag >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(zigzag));
}

// Leaves `at` just past the number, so calls in a row read fields in a row.
std::int64_t readNumber(const std::uint8_t*& at) {
  std::uint64_t zigzag = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    zigzag |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  // The added term is 0 for an even number and all ones for an odd one: 3 gives 1 with its bits
  // inverted, -2.
  return static_cast<std::int64_t>(zigzag >> 1 ^ (~(zigzag & 1) + 1));
}

// A run of zeros as a zero and the run's length - 1, up to 256 a run.
void appendFolded(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  // 5 0 0 0 7 becomes 5 0 2 7; 300 zeros become 0 255 0 43. A lone zero grows to two bytes.
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] != 0) {
      out.push_back(bytes[i++]);
      continue;
    }
    std::size_t run = 1;
    while (run < 256 && i + run < bytes.size() && bytes[i + run] == 0) ++run;
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(run - 1));
    i += run;
  }
}

std::vector<std::uint8_t> unfolded(std::span<const std::uint8_t> folded) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * folded.size());
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] != 0) {
      bytes.push_back(folded[i]);
    } else {
      // Steps over the length byte too, or a length byte of 0 would be read as the start of
      // another run.
      bytes.insert(bytes.end(), std::size_t{folded[++i]} + 1, 0);
    }
  }
  return bytes;
}

}  // namespace

// A decoded view: folded points into the block, so it must not outlive the entries.
struct FetchedEntries::Record {
  FileKey key;
  EntryStamp stamp;
  bool seenBeforeToday = false;
  std::span<const std::uint8_t> folded;
};

// flags, part, [device, file system], inode, size, then mtime as 8 bytes, ctime - mtime, the
// folded facts' length and the folded facts.
bool FetchedEntries::add(const FileKey& key, const EntryStamp& stamp, bool seenBeforeToday,
                         std::span<const std::uint8_t> facts) {
  // Records leave these two out when they match, so they must not change while any record is held.
  if (count_ == 0) {
    device_ = key.device;
    fileSystem_ = key.fileSystem;
  }
  const bool ownDisk = key.device != device_ || key.fileSystem != fileSystem_;
  thread_local std::vector<std::uint8_t> record;
  record.clear();
  record.push_back(static_cast<std::uint8_t>((seenBeforeToday ? kSeenBeforeToday : 0) | (ownDisk ? kOwnDisk : 0)));
  appendNumber(key.part, record);
  if (ownDisk) {
    appendNumber(key.device, record);
    appendNumber(key.fileSystem, record);
  }
  appendNumber(key.inode, record);
  appendNumber(stamp.size, record);
  const auto mtime = static_cast<std::uint64_t>(stamp.mtimeNs);
  for (int shift = 0; shift < 64; shift += 8) record.push_back(static_cast<std::uint8_t>(mtime >> shift));
  // Subtracted unsigned, so that far-apart times wrap instead of overflowing; recordAt adds it
  // back the same way. Equal times take one byte.
  appendNumber(static_cast<std::int64_t>(static_cast<std::uint64_t>(stamp.ctimeNs) - mtime), record);
  thread_local std::vector<std::uint8_t> folded;
  folded.clear();
  appendFolded(facts, folded);
  appendNumber(static_cast<std::int64_t>(folded.size()), record);
  record.insert(record.end(), folded.begin(), folded.end());

  // A record goes in only where the spare capacity holds it whole, so a block is never reallocated
  // and no record spans two.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < record.size()) {
    // The highest index is thus 0xFFFE, and location + 1 cannot wrap to 0, the mark of a free
    // slot.
    if (blocks_.size() == kMostBlocks) return false;
    blocks_.emplace_back().reserve(std::max(kBlock, record.size()));
  }
  std::vector<std::uint8_t>& block = blocks_.back();
  block.insert(block.end(), record.begin(), record.end());
  ++count_;
  last_ = key;
  return true;
}

FetchedEntries::Record FetchedEntries::recordAt(std::uint32_t location) const {
  // 0x00020010 is offset 16 in block 2.
  const std::uint8_t* at = blocks_[location >> 16].data() + (location & 0xFFFF);
  Record record;
  const std::uint8_t flags = *at++;
  record.seenBeforeToday = (flags & kSeenBeforeToday) != 0;
  record.key.part = readNumber(at);
  record.key.device = device_;
  record.key.fileSystem = fileSystem_;
  if ((flags & kOwnDisk) != 0) {
    record.key.device = readNumber(at);
    record.key.fileSystem = readNumber(at);
  }
  record.key.inode = readNumber(at);
  record.stamp.size = readNumber(at);
  std::uint64_t mtime = 0;
  for (int shift = 0; shift < 64; shift += 8) mtime |= static_cast<std::uint64_t>(*at++) << shift;
  record.stamp.mtimeNs = static_cast<std::int64_t>(mtime);
  record.stamp.ctimeNs = static_cast<std::int64_t>(mtime + static_cast<std::uint64_t>(readNumber(at)));
  const auto length = static_cast<std::size_t>(readNumber(at));
  record.folded = std::span(at, length);
  return record;
}

// At least two slots an entry, so that a search ends soon at a free one.
void FetchedEntries::seal() {
  // Five entries get 16 slots, none gets 2: a free slot always remains, without which the probing
  // in find might not end.
  slotBits_ = 1;
  while ((std::size_t{1} << slotBits_) < 2 * count_) ++slotBits_;
  slots_.assign(std::size_t{1} << slotBits_, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    for (std::size_t offset = 0; offset < blocks_[b].size();) {
      const auto location = static_cast<std::uint32_t>(b << 16 | offset);
      const Record record = recordAt(location);
      std::size_t slot = slotOf(record.key, slotBits_);
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = location + 1;
      // Records carry no total length: the next one starts where this one's folded facts end.
      offset = static_cast<std::size_t>(record.folded.data() + record.folded.size() - blocks_[b].data());
    }
  }
}

void FetchedEntries::clear() {
  blocks_ = {};
  slots_ = {};
  // A count of 0 also makes the next add choose the shared device and file system anew.
  count_ = 0;
  last_.reset();
}

std::optional<FileKey> FetchedEntries::lastKey() const { return last_; }

std::size_t FetchedEntries::bytesHeld() const {
  std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) + slots_.capacity() * sizeof(slots_[0]);
  // Capacity, not size: a block's unfilled tail is held as well.
  for (const std::vector<std::uint8_t>& block : blocks_) bytes += block.capacity();
  return bytes;
}

std::optional<FetchedEntries::Found> FetchedEntries::find(const FileKey& key, const EntryStamp& stamp) const {
  // Not sealed, or cleared: there is no slot to probe, and the mask would wrap.
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = slotOf(key, slotBits_);; slot = (slot + 1) & mask) {
    const std::uint32_t taken = slots_[slot];
    if (taken == 0) return std::nullopt;
    const Record record = recordAt(taken - 1);
    if (record.key != key) continue;
    // The key matches but the file has changed since, so the entry counts as absent.
    if (record.stamp != stamp) return std::nullopt;
    return Found{record.seenBeforeToday, unfolded(record.folded)};
  }
}

}  // namespace mp3tohtml
