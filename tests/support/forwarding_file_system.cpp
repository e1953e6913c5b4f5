/*
 * Answers each call by opening the real directory at the given path again, asking it, and closing
 * it before the call returns. Calls that need a directory go through inReal, while file lengths,
 * reads and file listings go through the path helpers with the same real file system. Opened
 * directories are handed out as a path with an identity, so later calls on them come back here by
 * path.
 */
#include "support/forwarding_file_system.h"

#include "support/path_readers.h"

namespace mp3tohtml::testing {

// The opened directory lives only until this returns, so call must not return anything that refers
// to it. Both callables must return the same type, because the return type is deduced; for that
// reason the definition also stands before its callers.
template <typename Call, typename Failed>
auto ForwardingFileSystem::inReal(std::string_view path, Call call, Failed failed) {
  DirectoryOpening opened = real_.openDirectory(path);
  if (!opened.directory) return failed(std::move(opened.error));
  return call(*opened.directory);
}

DirectoryOpening ForwardingFileSystem::openDirectory(std::string_view path) {
  return inReal(
      path, [&](Directory& real) { return directoryAt(std::string(path), real.identity()); },
      [](std::string error) {
        return DirectoryOpening{nullptr, std::move(error)};
      });
}

DirectoryOpening ForwardingFileSystem::openSubdirectory(std::string_view directory, std::string_view name) {
  return inReal(
      directory,
      [&](Directory& real) {
        // Opening through the real parent applies its own rules to the name; only then is the
        // joined path used. A failure is returned whole, keeping its error text.
        DirectoryOpening below = real.openSubdirectory(name);
        if (!below.directory) return below;
        return directoryAt(joinPath(directory, name), below.directory->identity());
      },
      [](std::string error) {
        return DirectoryOpening{nullptr, std::move(error)};
      });
}

std::optional<std::uint64_t> ForwardingFileSystem::fileLength(std::string_view path) {
  return fileLengthAt(real_, path);
}

std::optional<std::size_t> ForwardingFileSystem::readAt(std::string_view path, std::uint64_t offset,
                                                        std::span<std::uint8_t> out) {
  return readAtPath(real_, path, offset, out);
}

ListResult ForwardingFileSystem::listFiles(std::string_view directory) { return listFilesIn(real_, directory); }

ListResult ForwardingFileSystem::listDirectories(std::string_view directory) {
  return inReal(
      directory, [](Directory& real) { return real.listDirectories(); },
      [](std::string error) {
        return ListResult{{}, std::move(error)};
      });
}

FileFacts ForwardingFileSystem::readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) {
  // FileFacts has no place for an error here, so a directory that cannot be opened gives default
  // facts and the reason is dropped.
  return inReal(
      directory, [&](Directory& real) { return real.readFacts(name, wanted); },
      [](std::string) { return FileFacts{}; });
}

EntryKind ForwardingFileSystem::entryKind(std::string_view directory, std::string_view name) {
  return inReal(
      directory, [&](Directory& real) { return real.entryKind(name); }, [](std::string) { return EntryKind::other; });
}

}  // namespace mp3tohtml::testing
