#pragma once

#include <string>

#include "platform/sqlite/sqlite_database.h"

namespace mp3tohtml {

// Why the cache was given up: a file the user chose tells every trouble, the default place all but
// an unusable one.
enum class CacheTrouble { unusable, corrupt, locked, unsafe };

struct CacheFailure {
  CacheTrouble trouble = CacheTrouble::unusable;
  std::string reason;
};

// The trouble that SQLite's result code shows.
CacheFailure failureOf(const SqliteStatus& status);

}  // namespace mp3tohtml
