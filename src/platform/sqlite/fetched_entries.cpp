#include "platform/sqlite/fetched_entries.h"

#include <algorithm>

namespace mp3tohtml {

namespace {

// The facts of some thousand entries.
constexpr std::size_t kBlock = 64 * 1024;

// The top bits of a multiplicative hash: the inode tells a directory's files apart, the rest
// only disks.
std::size_t slotOf(const FileKey& key, unsigned bits) {
  const auto mixed = (static_cast<std::uint64_t>(key.inode) ^ static_cast<std::uint64_t>(key.device) << 32 ^
                      static_cast<std::uint64_t>(key.fileSystem) << 16) *
                     0xD6E8FEB86659FD93u;
  return static_cast<std::size_t>(mixed >> (64 - bits));
}

}  // namespace

void FetchedEntries::add(const FileKey& key, const EntryStamp& stamp, bool seenBeforeToday,
                         std::span<const std::uint8_t> facts) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < facts.size()) {
    blocks_.emplace_back().reserve(std::max(kBlock, facts.size()));
  }
  std::vector<std::uint8_t>& block = blocks_.back();
  const std::uint8_t* const at = block.data() + block.size();
  block.insert(block.end(), facts.begin(), facts.end());
  entries_.push_back(Entry{key, stamp, at, static_cast<std::uint32_t>(facts.size()), seenBeforeToday});
}

// At least two slots an entry, so that a search ends soon at a free one.
void FetchedEntries::seal() {
  slotBits_ = 1;
  while ((std::size_t{1} << slotBits_) < 2 * entries_.size()) ++slotBits_;
  slots_.assign(std::size_t{1} << slotBits_, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = slotOf(entries_[i].key, slotBits_);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

void FetchedEntries::clear() {
  entries_ = {};
  blocks_ = {};
  slots_ = {};
}

std::optional<FileKey> FetchedEntries::lastKey() const {
  if (entries_.empty()) return std::nullopt;
  return entries_.back().key;
}

std::optional<FetchedEntries::Found> FetchedEntries::find(const FileKey& key, const EntryStamp& stamp) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = slotOf(key, slotBits_);; slot = (slot + 1) & mask) {
    const std::uint32_t taken = slots_[slot];
    if (taken == 0) return std::nullopt;
    const Entry& entry = entries_[taken - 1];
    if (entry.key != key) continue;
    if (entry.stamp != stamp) return std::nullopt;
    return Found{entry.seenBeforeToday, std::span(entry.facts, entry.length)};
  }
}

}  // namespace mp3tohtml
