/*
 * Turns directory handles into plain path calls: a handle keeps its path, an identity and a
 * reference to the file system that made it, and passes requests back with that path. Opening a
 * subdirectory goes through the same file system, so a fake's override sees nested opens too. The
 * handles do not own the file system and must not outlive it.
 */
#include "support/path_file_system.h"

#include <utility>

namespace mp3tohtml::testing {

namespace {

class PathDirectory final : public Directory {
 public:
  PathDirectory(PathFileSystem& files, std::string path, DirectoryIdentity identity)
      : files_(files), path_(std::move(path)), identity_(identity) {}

  ListResult listFiles() override { return files_.listFiles(path_); }
  ListResult listDirectories() override { return files_.listDirectories(path_); }
  DirectoryOpening openSubdirectory(std::string_view name) override { return files_.openSubdirectory(path_, name); }
  FileFacts readFacts(std::string_view name, FactsWanted wanted) override {
    return files_.readFacts(path_, name, wanted);
  }
  // The length and read hooks take one joined path, while the facts and kind hooks take directory
  // and name apart.
  std::optional<std::uint64_t> fileLength(std::string_view name) override {
    return files_.fileLength(joinPath(path_, name));
  }
  std::optional<std::size_t> readAt(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) override {
    return files_.readAt(joinPath(path_, name), offset, out);
  }
  EntryKind entryKind(std::string_view name) override { return files_.entryKind(path_, name); }
  DirectoryIdentity identity() const override { return identity_; }

 private:
  PathFileSystem& files_;
  const std::string path_;
  const DirectoryIdentity identity_;
};

}  // namespace

DirectoryOpening PathFileSystem::directoryAt(std::string path, DirectoryIdentity identity) {
  return DirectoryOpening{std::make_unique<PathDirectory>(*this, std::move(path), identity), {}};
}

}  // namespace mp3tohtml::testing
