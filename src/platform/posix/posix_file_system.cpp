#include "platform/posix/posix_file_system.h"

#include "platform/posix/posix_directory.h"

namespace mp3tohtml {

DirectoryOpening PosixFileSystem::openDirectory(std::string_view path) { return PosixDirectory::open(path, audio_); }

}  // namespace mp3tohtml
