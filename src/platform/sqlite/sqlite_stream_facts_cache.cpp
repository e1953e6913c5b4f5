/*
 * Opens the cache on demand, recognizes the cache's own files and turns the cache off at its first
 * failure. opened() lets one thread run openWriter() while others wait on openMutex_; success sets
 * open_, and any failure goes through fail(), which sets off_. Nothing here clears off_, and it
 * outranks open_, so a cache that opened and failed later counts as not opened.
 */
#include "platform/sqlite/sqlite_stream_facts_cache.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <sys/stat.h>

#include "platform/sqlite/cache_file.h"
#include "platform/sqlite/cache_schema.h"

namespace mp3tohtml {

// fileName_ is cut from settings_, which must therefore stay declared before it. For a path
// without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
SqliteStreamFactsCache::SqliteStreamFactsCache(StreamFactsCacheSettings settings)
    : settings_(std::move(settings)), fileName_(settings_.path.substr(settings_.path.rfind('/') + 1)),
      today_(daysSince1970()) {}

// The readers close first, so that the writer's connection, the last, folds the log into the file.
SqliteStreamFactsCache::~SqliteStreamFactsCache() { idleReaders_.clear(); }

bool SqliteStreamFactsCache::isOwnFile(const DirectoryIdentity& directory, std::string_view name) const {
  // Every name starts with an empty one, so an empty fileName_ has to be ruled out first.
  if (fileName_.empty() || !name.starts_with(fileName_)) return false;
  const std::string_view suffix = name.substr(fileName_.size());
  // The journal too: the switch of a new file to the write-ahead log is written through one.
  if (!suffix.empty() && suffix != "-wal" && suffix != "-shm" && suffix != "-journal") return false;
  const std::lock_guard lock(placeMutex_);
  if (!place_) {
    struct stat status {};
    // A failed look is not remembered, so a directory made later is still found; once found, its
    // identity is kept.
    if (::stat(directoryOf(settings_.path).c_str(), &status) != 0) return false;
    place_ = DirectoryIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }
  return *place_ == directory;
}

bool SqliteStreamFactsCache::opened() {
  if (off_.load(std::memory_order_relaxed)) return false;
  // Pairs with the release store in openWriter(): a thread that sees true here also sees readerId_
  // set.
  if (open_.load(std::memory_order_acquire)) return true;
  const std::lock_guard lock(openMutex_);
  if (!openTried_) {
    // Set before the attempt, so that a failed opening is not tried again.
    openTried_ = true;
    openWriter();
  }
  return open_.load(std::memory_order_acquire) && !off_.load(std::memory_order_relaxed);
}

void SqliteStreamFactsCache::openWriter() {
  const std::string& path = settings_.path;
  // Each early return below destroys the local writer and closes its connection; writer_ is only
  // given one that is fully prepared.
  if (std::optional<CacheFailure> failure = readyCacheFile(path, settings_.makeDirectories)) return fail(*failure);
  auto writer = std::make_unique<Writer>();
  SqliteDatabase& db = writer->db;
  if (SqliteStatus opening = db.open(path, true); !opening.ok()) return fail(opening);
  // SQLite opens a file it may not write for reading only.
  if (db.readOnly()) return fail({CacheTrouble::unusable, "cannot be written"});
  db.setBusyTimeout(kBusyTimeoutMs);

  if (std::optional<CacheFailure> failure = readySchema(db)) return fail(*failure);
  const std::variant<std::int64_t, CacheFailure> reader = readerNumber(db, settings_.readerVersion);
  if (const auto* failure = std::get_if<CacheFailure>(&reader)) return fail(*failure);
  readerId_ = std::get<std::int64_t>(reader);
  if (SqliteStatus s = writer->prepare(); !s.ok()) return fail(s);
  {
    const std::lock_guard lock(writerMutex_);
    writer_ = std::move(writer);
  }
  open_.store(true, std::memory_order_release);
}

void SqliteStreamFactsCache::fail(const SqliteStatus& status) { fail(failureOf(status)); }

// Takes readersMutex_, so the caller must not hold it. During the opening, warn runs with
// openMutex_ held and must not call back into opened().
void SqliteStreamFactsCache::fail(const CacheFailure& failure) {
  {
    const std::lock_guard lock(readersMutex_);  // so that no lookup waiting for a reader misses it
    off_.store(true);
  }
  readerFree_.notify_all();
  // A failure that is kept quiet uses up this one call too, so later ones are not told either.
  std::call_once(warned_, [&] {
    if (settings_.warn && (settings_.chosen || failure.trouble != CacheTrouble::unusable)) {
      settings_.warn(settings_.path + ": " + failure.reason);
    }
  });
}

}  // namespace mp3tohtml
