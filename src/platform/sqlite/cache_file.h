#pragma once

#include <optional>
#include <string>

#include "platform/sqlite/cache_failure.h"

namespace mp3tohtml {

// The cache's file made ready for SQLite, made when missing; why it may not be used when it may
// not. With `makeDirectories`, the directories up to it are made (0700) when missing. Its
// directory is the user's or root's and written by no other user; the file, and a -wal or -shm
// beside it, are regular files of the user's that no other user may write, and become the user's
// alone (0600).
std::optional<CacheFailure> readyCacheFile(const std::string& path, bool makeDirectories);

// The directory that holds path's file.
std::string directoryOf(const std::string& path);

}  // namespace mp3tohtml
