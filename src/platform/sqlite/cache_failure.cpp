/*
 * Sorts an SQLite result into the cache's own kinds of trouble.
 */
#include "platform/sqlite/cache_failure.h"

#include <sqlite3.h>

namespace mp3tohtml {

CacheFailure failureOf(const SqliteStatus& status) {
  // Extended codes keep the primary one in the low byte: SQLITE_BUSY_SNAPSHOT, 517, becomes 5,
  // SQLITE_BUSY.
  switch (status.code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return {CacheTrouble::corrupt, status.reason};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {CacheTrouble::locked, status.reason};
    default: return {CacheTrouble::unusable, status.reason};
  }
}

}  // namespace mp3tohtml
