#include "platform/posix/posix_file_system.h"

#include <string>

#include "platform/posix/posix_directory.h"

namespace mp3tohtml {

namespace {

struct SplitPath {
  std::string directory;
  std::string_view name;
};

// "a/b/c" as "a/b" and "c"; a bare name is in ".".
SplitPath split(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", path};
  return {std::string(path.substr(0, slash == 0 ? 1 : slash)), path.substr(slash + 1)};
}

// The call on the file's directory; nothing when it cannot be opened or the system runs short.
template <typename Call>
auto inDirectoryOf(FileSystem& files, std::string_view path, Call call)
    -> decltype(call(std::declval<Directory&>(), path)) {
  const SplitPath parts = split(path);
  try {
    const DirectoryOpening opened = files.openDirectory(parts.directory);
    if (!opened.directory) return std::nullopt;
    return call(*opened.directory, parts.name);
  } catch (const ReadingStopped&) {
    return std::nullopt;
  }
}

}  // namespace

DirectoryOpening PosixFileSystem::openDirectory(std::string_view path) { return PosixDirectory::open(path, audio_); }

std::optional<std::uint64_t> PosixFileSystem::fileLength(std::string_view path) {
  return inDirectoryOf(*this, path, [](Directory& dir, std::string_view name) { return dir.fileLength(name); });
}

std::optional<std::size_t> PosixFileSystem::readAt(std::string_view path, std::uint64_t offset,
                                                   std::span<std::uint8_t> out) {
  return inDirectoryOf(*this, path,
                       [&](Directory& dir, std::string_view name) { return dir.readAt(name, offset, out); });
}

}  // namespace mp3tohtml
