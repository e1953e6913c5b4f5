#include "platform/sqlite/sqlite_stream_facts_cache.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <variant>

#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/sqlite/cache_file.h"
#include "platform/sqlite/cache_schema.h"
#include "platform/sqlite/packed_facts.h"

namespace mp3tohtml {

namespace {

constexpr const char* kStore =
    "INSERT OR REPLACE INTO stream_facts (directory_device, directory_inode, part, device, file_system, inode, size, "
    "mtime_ns, ctime_ns, reader, seen_day, facts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kSeen =
    "UPDATE stream_facts SET seen_day = ?1 WHERE directory_device = ?2 AND directory_inode = ?3 AND part = ?4 AND "
    "device = ?5 AND file_system = ?6 AND inode = ?7 AND seen_day < ?1";
// The walk's place: the day it last moved, and the last entry it examined (none: the start).
constexpr const char* kWalkedAt =
    "SELECT day, directory_device, directory_inode, part, device, file_system, inode FROM expiry_walk";
constexpr const char* kWalkFrom =
    "SELECT directory_device, directory_inode, part, device, file_system, inode, seen_day FROM stream_facts WHERE "
    "(directory_device, directory_inode, part, device, file_system, inode) > (?1, ?2, ?3, ?4, ?5, ?6) ORDER BY "
    "directory_device, directory_inode, part, device, file_system, inode LIMIT ?7";
constexpr const char* kWalkFromStart =
    "SELECT directory_device, directory_inode, part, device, file_system, inode, seen_day FROM stream_facts ORDER BY "
    "directory_device, directory_inode, part, device, file_system, inode LIMIT ?7";
constexpr const char* kRemove =
    "DELETE FROM stream_facts WHERE directory_device = ?1 AND directory_inode = ?2 AND part = ?3 AND device = ?4 AND "
    "file_system = ?5 AND inode = ?6";
constexpr const char* kWalked =
    "INSERT OR REPLACE INTO expiry_walk (only, day, directory_device, directory_inode, part, device, file_system, "
    "inode) VALUES (0, ?7, ?1, ?2, ?3, ?4, ?5, ?6)";

}  // namespace

// In the table's order, so that a batch writes each page it touches once.
void SqliteStreamFactsCache::sortByKey(std::vector<Stored>& stores) {
  std::sort(stores.begin(), stores.end(), [](const Stored& a, const Stored& b) {
    const DirectoryIdentity& p = a.place.where;
    const DirectoryIdentity& q = b.place.where;
    return std::tie(p.device, p.inode) < std::tie(q.device, q.inode) ||
           (p == q && keyOf(a.place.stamp) < keyOf(b.place.stamp));
  });
}

struct SqliteStreamFactsCache::Writer {
  SqliteDatabase db;
  SqliteStatement store;
  SqliteStatement seen;
  SqliteStatement walkedAt;
  SqliteStatement walkFrom;
  SqliteStatement walkFromStart;
  SqliteStatement remove;
  SqliteStatement walked;
};

SqliteStreamFactsCache::SqliteStreamFactsCache(StreamFactsCacheSettings settings)
    : settings_(std::move(settings)), fileName_(settings_.path.substr(settings_.path.rfind('/') + 1)),
      today_(daysSince1970()) {
  // Before SQLite starts: without its count of the memory it holds, its allocations take no lock
  // that the threads' lookups would queue on. Refused, and harmless, once SQLite has started.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// The readers close first, so that the writer's connection, the last, folds the log into the file.
SqliteStreamFactsCache::~SqliteStreamFactsCache() { idleReaders_.clear(); }

bool SqliteStreamFactsCache::isOwnFile(const DirectoryIdentity& directory, std::string_view name) const {
  if (fileName_.empty() || !name.starts_with(fileName_)) return false;
  const std::string_view suffix = name.substr(fileName_.size());
  // The journal too: the switch of a new file to the write-ahead log is written through one.
  if (!suffix.empty() && suffix != "-wal" && suffix != "-shm" && suffix != "-journal") return false;
  const std::lock_guard lock(placeMutex_);
  if (!place_) {
    struct stat status {};
    if (::stat(directoryOf(settings_.path).c_str(), &status) != 0) return false;
    place_ = DirectoryIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }
  return *place_ == directory;
}

bool SqliteStreamFactsCache::opened() {
  if (off_.load(std::memory_order_relaxed)) return false;
  if (open_.load(std::memory_order_acquire)) return true;
  const std::lock_guard lock(openMutex_);
  if (!openTried_) {
    openTried_ = true;
    openWriter();
  }
  return open_.load(std::memory_order_acquire) && !off_.load(std::memory_order_relaxed);
}

void SqliteStreamFactsCache::openWriter() {
  const std::string& path = settings_.path;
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
  for (auto [sql, statement] :
       {std::pair{kStore, &writer->store}, std::pair{kSeen, &writer->seen}, std::pair{kWalkedAt, &writer->walkedAt},
        std::pair{kWalkFrom, &writer->walkFrom}, std::pair{kWalkFromStart, &writer->walkFromStart},
        std::pair{kRemove, &writer->remove}, std::pair{kWalked, &writer->walked}}) {
    if (SqliteStatus s = db.prepare(sql, *statement); !s.ok()) return fail(s);
  }
  {
    const std::lock_guard lock(writerMutex_);
    writer_ = std::move(writer);
  }
  open_.store(true, std::memory_order_release);
}

void SqliteStreamFactsCache::seen(const Place& place) {
  const std::lock_guard lock(pendingMutex_);
  seenBeforeToday_.push_back(place);
}

void SqliteStreamFactsCache::store(const Place& place, const KeptFacts& facts) {
  // What a later run would not take (a forged header's numbers) is not kept: the file is read each time.
  if (facts.audio && !isPossibleStream(*facts.audio, place.stamp.size)) return;
  if (!opened()) return;
  const std::lock_guard lock(pendingMutex_);
  if (pendingStores_.size() >= kMostPending) return;
  pendingStores_.push_back(Stored{place, facts});
  // With no thread to be had, what is pending is written when the run ends.
  if (drainer_.empty()) drainer_.start(1, [this](std::stop_token stop) { drain(stop); });
  if (pendingStores_.size() >= kStoreBatch) batchReady_.notify_one();
}

void SqliteStreamFactsCache::drain(std::stop_token stop) {
  std::unique_lock lock(pendingMutex_);
  while (batchReady_.wait(lock, stop, [this] { return pendingStores_.size() >= kStoreBatch; })) {
    std::vector<Stored> batch;
    batch.swap(pendingStores_);
    lock.unlock();
    sortByKey(batch);
    wrote_ = true;
    try {
      write(batch, {});
    } catch (const std::bad_alloc&) {
      off_.store(true);  // the run itself tells of the memory it lacks
    }
    lock.lock();
  }
}

void SqliteStreamFactsCache::endRun() noexcept {
  try {
    drainer_.stop();
    std::vector<Stored> stores;
    std::vector<Place> seen;
    {
      const std::lock_guard lock(pendingMutex_);
      stores.swap(pendingStores_);
      seen.swap(seenBeforeToday_);
    }
    sortByKey(stores);
    endLookups();
    if (open_.load(std::memory_order_acquire) && !off_.load(std::memory_order_relaxed)) {
      const bool writes = !stores.empty() || !seen.empty() || wrote_;
      if (!stores.empty() || !seen.empty()) write(stores, seen);
      expire(writes);
      wrote_ = false;
    }
    today_.store(daysSince1970(), std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    off_.store(true);  // the run itself tells of the memory it lacks
  }
}

void SqliteStreamFactsCache::write(const std::vector<Stored>& stored, const std::vector<Place>& seen) {
  const std::lock_guard lock(writerMutex_);
  if (off_.load(std::memory_order_relaxed) || !writer_) return;
  Writer& w = *writer_;
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  if (SqliteStatus s = w.db.execute("BEGIN IMMEDIATE"); !s.ok()) return fail(s);
  const auto stepped = [&](SqliteStatement& statement) {
    const int code = statement.step();
    statement.reset();
    if (code == SQLITE_DONE) return true;
    const SqliteStatus status = w.db.failure(code);
    w.db.execute("ROLLBACK");
    fail(status);
    return false;
  };
  std::vector<std::uint8_t> packed;
  for (const Stored& entry : stored) {
    SqliteStatement& s = w.store;
    bindKey(s, entry.place.where, entry.place.stamp, readerId_);
    s.bind(11, today);
    packed.clear();
    appendPackedFacts(entry.facts, packed);
    s.bindBytes(12, packed.data(), packed.size());
    if (!stepped(s)) return;
  }
  for (const Place& place : seen) {
    w.seen.bind(1, today);
    bindPlace(w.seen, 2, place.where, place.stamp);
    if (!stepped(w.seen)) return;
  }
  if (SqliteStatus s = w.db.execute("COMMIT"); !s.ok()) {
    w.db.execute("ROLLBACK");
    fail(s);
  }
}

// A run that writes anyway, and the first run of a day, examine the next kExaminedPerRun entries
// from where the walk stopped, so that every entry is examined in turn without an index by day; a
// run that writes nothing else today takes no lock for writing.
void SqliteStreamFactsCache::expire(bool writes) {
  const std::lock_guard lock(writerMutex_);
  if (off_.load(std::memory_order_relaxed) || !writer_) return;
  Writer& w = *writer_;
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  const std::int64_t lastExpiredDay = today - kUnseenDays;
  using Key = std::array<std::int64_t, 6>;
  // The walk's day and place; nothing after a failure.
  const auto walkedAt = [&]() -> std::optional<std::pair<std::int64_t, std::optional<Key>>> {
    std::pair<std::int64_t, std::optional<Key>> at{std::numeric_limits<std::int64_t>::min(), std::nullopt};
    const int code = w.walkedAt.step();
    if (code == SQLITE_ROW) {
      at.first = w.walkedAt.integer(0);
      if (!w.walkedAt.isNull(1)) {
        Key key{};
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = w.walkedAt.integer(static_cast<int>(i) + 1);
        at.second = key;
      }
    }
    w.walkedAt.reset();
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
      fail(w.db.failure(code));
      return std::nullopt;
    }
    return at;
  };
  if (!writes) {
    const auto at = walkedAt();
    if (!at || at->first >= today) return;
  }
  if (SqliteStatus s = w.db.execute("BEGIN IMMEDIATE"); !s.ok()) return fail(s);
  const auto failed = [&](int code) {
    const SqliteStatus status = w.db.failure(code);
    w.db.execute("ROLLBACK");
    fail(status);
  };
  const auto at = walkedAt();  // another run may have walked on meanwhile
  if (!at) return (void)w.db.execute("ROLLBACK");
  SqliteStatement& walk = at->second ? w.walkFrom : w.walkFromStart;
  if (at->second) {
    for (std::size_t i = 0; i < at->second->size(); ++i) walk.bind(static_cast<int>(i) + 1, (*at->second)[i]);
  }
  walk.bind(7, static_cast<std::int64_t>(kExaminedPerRun));
  std::vector<Key> expired;
  std::optional<Key> last;
  std::size_t examined = 0;
  int code = SQLITE_ROW;
  while (expired.size() < static_cast<std::size_t>(kMostExpiredPerRun) && (code = walk.step()) == SQLITE_ROW) {
    ++examined;
    Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = walk.integer(static_cast<int>(i));
    if (walk.integer(6) <= lastExpiredDay) expired.push_back(key);
    last = key;
  }
  walk.reset();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return failed(code);
  // Past the last entry the walk begins again.
  const bool atEnd = code == SQLITE_DONE && examined < kExaminedPerRun;
  for (const Key& key : expired) {
    for (std::size_t i = 0; i < key.size(); ++i) w.remove.bind(static_cast<int>(i) + 1, key[i]);
    const int removed = w.remove.step();
    w.remove.reset();
    if (removed != SQLITE_DONE) return failed(removed);
  }
  for (std::size_t i = 0; i < 6; ++i) {
    if (atEnd || !last) {
      w.walked.bindNull(static_cast<int>(i) + 1);
    } else {
      w.walked.bind(static_cast<int>(i) + 1, (*last)[i]);
    }
  }
  w.walked.bind(7, today);
  const int moved = w.walked.step();
  w.walked.reset();
  if (moved != SQLITE_DONE) return failed(moved);
  if (SqliteStatus s = w.db.execute("COMMIT"); !s.ok()) {
    w.db.execute("ROLLBACK");
    fail(s);
  }
}

void SqliteStreamFactsCache::fail(const SqliteStatus& status) { fail(failureOf(status)); }

void SqliteStreamFactsCache::fail(const CacheFailure& failure) {
  {
    const std::lock_guard lock(readersMutex_);  // so that no lookup waiting for a reader misses it
    off_.store(true);
  }
  readerFree_.notify_all();
  std::call_once(warned_, [&] {
    if (settings_.warn && (settings_.chosen || failure.trouble != CacheTrouble::unusable)) {
      settings_.warn(settings_.path + ": " + failure.reason);
    }
  });
}

}  // namespace mp3tohtml
