/*
 * Opens directories by path, refusing one that has taken the held directory's place, and resolves
 * paths to their real form.
 */
#include "platform/posix/posix_file_system.h"

#include <cstdlib>
#include <memory>

#include "platform/posix/posix_directory.h"

namespace mp3tohtml {

DirectoryOpening PosixFileSystem::openDirectory(std::string_view path) {
  DirectoryOpening opened = PosixDirectory::open(path, audio_);
  // Compared after opening, so the identity checked is that of the very directory returned.
  if (held_ && opened.directory && path == held_->path && opened.directory->identity() != held_->identity) {
    return DirectoryOpening{nullptr, held_->replaced};
  }
  return opened;
}

std::string PosixFileSystem::resolvedPath(std::string_view path) {
  const std::string given(path);
  // realpath() allocates its result with malloc, hence free; when it fails, the path comes back as
  // given.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : given;
}

}  // namespace mp3tohtml
