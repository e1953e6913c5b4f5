#pragma once

#include <string>
#include <string_view>

#include "ports/file_system.h"

namespace mp3tohtml::testing {

// A file system of paths for the tests' fakes: every call on one of its directories becomes a
// call of a hook named by the directory's path (and the entry's name), which a fake answers as it
// likes. Its directories open whatever the path, unless a fake refuses.
class PathFileSystem : public FileSystem {
 public:
  DirectoryOpening openDirectory(std::string_view path) override { return directoryAt(std::string(path)); }

  virtual ListResult listFiles(std::string_view directory) = 0;
  virtual ListResult listDirectories(std::string_view directory) {
    (void)directory;
    return {};
  }
  virtual FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) = 0;
  virtual std::optional<std::uint64_t> fileLength(std::string_view path) = 0;
  virtual std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset,
                                            std::span<std::uint8_t> out) = 0;
  virtual EntryKind entryKind(std::string_view directory, std::string_view name) {
    return fileLength(joinPath(directory, name)) ? EntryKind::other : EntryKind::absent;
  }
  virtual DirectoryOpening openSubdirectory(std::string_view directory, std::string_view name) {
    return directoryAt(joinPath(directory, name));
  }

 protected:
  DirectoryOpening directoryAt(std::string path, DirectoryIdentity identity = {});
};

}  // namespace mp3tohtml::testing
