/*
 * Serves one byte buffer of the caller's through the FileSystem and Directory interfaces. Opening
 * a directory or subdirectory makes a new MemoryDirectory over the same span, and lengths, reads
 * and facts come from that span whatever name is passed. The bytes are not copied when it is
 * built, so the buffer must outlive the file system and the directories opened from it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ports/file_system.h"

namespace mp3tohtml::fuzzing {

// One file held in memory, found under any name of any directory: the readers see the fuzz input
// as a file's bytes without a disk in the loop.
class MemoryDirectory final : public Directory {
 public:
  explicit MemoryDirectory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  ListResult listFiles() override { return {}; }
  ListResult listDirectories() override { return {}; }
  DirectoryOpening openSubdirectory(std::string_view) override {
    return DirectoryOpening{std::make_unique<MemoryDirectory>(bytes_), {}};
  }

  std::optional<std::uint64_t> fileLength(std::string_view) override { return bytes_.size(); }

  std::optional<std::size_t> readAt(std::string_view, std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Keeps the subtraction below from wrapping. An offset equal to the size passes and gives a
    // count of 0.
    if (offset > bytes_.size()) return std::size_t{0};
    const std::size_t count = std::min(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    // An empty span may hold a null pointer, which memcpy must not be given even for no bytes.
    if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
  }

  FileFacts readFacts(std::string_view, FactsWanted wanted) override {
    FileFacts facts;
    facts.length = bytes_.size();
    facts.opened = true;
    if (wanted.head) facts.headCount = *readAt({}, 0, facts.head);
    // The tail is all or nothing: a file shorter than its room leaves tailCount as FileFacts sets
    // it.
    if (wanted.tail && bytes_.size() >= facts.tail.size()) {
      facts.tailCount = *readAt({}, bytes_.size() - facts.tail.size(), facts.tail);
    }
    return facts;
  }

  EntryKind entryKind(std::string_view) override { return EntryKind::other; }
  DirectoryIdentity identity() const override { return {}; }

 private:
  std::span<const std::uint8_t> bytes_;
};

class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  DirectoryOpening openDirectory(std::string_view) override {
    return DirectoryOpening{std::make_unique<MemoryDirectory>(bytes_), {}};
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace mp3tohtml::fuzzing
