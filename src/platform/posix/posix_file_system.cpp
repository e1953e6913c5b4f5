/*
 * Opens directories with the audio reader handed along, and resolves paths through realpath,
 * keeping the path as given when that fails.
 */
#include "platform/posix/posix_file_system.h"

#include <cstdlib>
#include <memory>

#include "platform/posix/posix_directory.h"

namespace mp3tohtml {

DirectoryOpening PosixFileSystem::openDirectory(std::string_view path) { return PosixDirectory::open(path, audio_); }

std::string PosixFileSystem::resolvedPath(std::string_view path) {
  const std::string given(path);
  // With a null buffer realpath allocates its result by malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : given;
}

}  // namespace mp3tohtml
