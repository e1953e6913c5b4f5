#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "platform/sqlite/cache_schema.h"
#include "platform/sqlite/packed_facts.h"
#include "platform/sqlite/sqlite_stream_facts_cache.h"
#include "threads/workers.h"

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

// An entry's columns in the table's order, from directory_device to inode.
using EntryKey = std::array<std::int64_t, 6>;

void bindEntryKey(SqliteStatement& statement, const EntryKey& key) {
  for (std::size_t i = 0; i < key.size(); ++i) statement.bind(static_cast<int>(i) + 1, key[i]);
}

// A statement that returns no rows, run.
SqliteStatus stepped(SqliteDatabase& db, SqliteStatement& statement) {
  const int code = statement.step();
  statement.reset();
  return code == SQLITE_DONE ? SqliteStatus{} : db.failure(code);
}

// Where expiry's walk stands: the day it last moved, and the last entry it examined.
struct WalkedAt {
  std::int64_t day = std::numeric_limits<std::int64_t>::min();
  std::optional<EntryKey> last;  // none: the walk starts at the first entry
};

std::variant<WalkedAt, SqliteStatus> walkPlace(SqliteDatabase& db, SqliteStatement& statement) {
  WalkedAt at;
  const int code = statement.step();
  if (code == SQLITE_ROW) {
    at.day = statement.integer(0);
    if (!statement.isNull(1)) {
      EntryKey key{};
      for (std::size_t i = 0; i < key.size(); ++i) key[i] = statement.integer(static_cast<int>(i) + 1);
      at.last = key;
    }
  }
  statement.reset();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return db.failure(code);
  return at;
}

// What one stretch of the walk met: the entries last seen on lastExpiredDay or before, the last
// entry examined, and whether the walk came to the table's end.
struct Examined {
  std::vector<EntryKey> expired;
  std::optional<EntryKey> last;
  bool atEnd = false;
};

std::variant<Examined, SqliteStatus> examine(SqliteDatabase& db, SqliteStatement& walk, std::int64_t lastExpiredDay) {
  constexpr auto kMostExpired = static_cast<std::size_t>(SqliteStreamFactsCache::kMostExpiredPerRun);
  Examined examined;
  std::size_t count = 0;
  int code = SQLITE_ROW;
  while (examined.expired.size() < kMostExpired && (code = walk.step()) == SQLITE_ROW) {
    ++count;
    EntryKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = walk.integer(static_cast<int>(i));
    if (walk.integer(6) <= lastExpiredDay) examined.expired.push_back(key);
    examined.last = key;
  }
  walk.reset();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return db.failure(code);
  // Past the last entry the walk begins again.
  examined.atEnd = code == SQLITE_DONE && count < SqliteStreamFactsCache::kExaminedPerRun;
  return examined;
}

}  // namespace

SqliteStatus SqliteStreamFactsCache::Writer::prepare() {
  for (auto [sql, statement] : {std::pair{kStore, &store}, std::pair{kSeen, &seen}, std::pair{kWalkedAt, &walkedAt},
                                std::pair{kWalkFrom, &walkFrom}, std::pair{kWalkFromStart, &walkFromStart},
                                std::pair{kRemove, &remove}, std::pair{kWalked, &walked}}) {
    if (SqliteStatus s = db.prepare(sql, *statement); !s.ok()) return s;
  }
  return {};
}

SqliteStatus SqliteStreamFactsCache::Writer::transact(const std::function<SqliteStatus()>& body) {
  if (SqliteStatus s = db.execute("BEGIN IMMEDIATE"); !s.ok()) return s;
  SqliteStatus status = body();
  if (status.ok()) status = db.execute("COMMIT");
  if (!status.ok()) db.execute("ROLLBACK");
  return status;
}

SqliteStatus SqliteStreamFactsCache::Writer::put(const std::vector<Stored>& stores,
                                                 const std::vector<Place>& seenPlaces, std::int64_t reader,
                                                 std::int64_t today) {
  std::vector<std::uint8_t> packed;
  for (const Stored& entry : stores) {
    bindKey(store, entry.place.where, entry.place.stamp, reader);
    store.bind(11, today);
    packed.clear();
    appendPackedFacts(entry.facts, packed);
    store.bindBytes(12, packed.data(), packed.size());
    if (SqliteStatus s = stepped(db, store); !s.ok()) return s;
  }
  for (const Place& place : seenPlaces) {
    seen.bind(1, today);
    bindPlace(seen, 2, place.where, place.stamp);
    if (SqliteStatus s = stepped(db, seen); !s.ok()) return s;
  }
  return {};
}

// Of the next kExaminedPerRun entries from where the walk stopped, those not seen for kUnseenDays
// go, and the walk keeps where it stopped now (nowhere past the table's end).
SqliteStatus SqliteStreamFactsCache::Writer::walkOn(std::int64_t today) {
  const std::variant<WalkedAt, SqliteStatus> at = walkPlace(db, walkedAt);  // another run may have walked on meanwhile
  if (const auto* failure = std::get_if<SqliteStatus>(&at)) return *failure;
  const std::optional<EntryKey>& after = std::get<WalkedAt>(at).last;
  SqliteStatement& walk = after ? walkFrom : walkFromStart;
  if (after) bindEntryKey(walk, *after);
  walk.bind(7, static_cast<std::int64_t>(kExaminedPerRun));
  const std::variant<Examined, SqliteStatus> found = examine(db, walk, today - kUnseenDays);
  if (const auto* failure = std::get_if<SqliteStatus>(&found)) return *failure;
  const Examined& examined = std::get<Examined>(found);
  for (const EntryKey& key : examined.expired) {
    bindEntryKey(remove, key);
    if (SqliteStatus s = stepped(db, remove); !s.ok()) return s;
  }
  if (examined.atEnd || !examined.last) {
    for (int column = 1; column <= 6; ++column) walked.bindNull(column);
  } else {
    bindEntryKey(walked, *examined.last);
  }
  walked.bind(7, today);
  return stepped(db, walked);
}

// In the table's order, so that a batch writes each page it touches once.
void SqliteStreamFactsCache::sortByKey(std::vector<Stored>& stores) {
  std::sort(stores.begin(), stores.end(), [](const Stored& a, const Stored& b) {
    const DirectoryIdentity& p = a.place.where;
    const DirectoryIdentity& q = b.place.where;
    return std::tie(p.device, p.inode) < std::tie(q.device, q.inode) ||
           (p == q && keyOf(a.place.stamp) < keyOf(b.place.stamp));
  });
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
  if (SqliteStatus s = w.transact([&] { return w.put(stored, seen, readerId_, today); }); !s.ok()) fail(s);
}

// A run that writes anyway, and the first run of a day, examine the next kExaminedPerRun entries
// from where the walk stopped, so that every entry is examined in turn without an index by day; a
// run that writes nothing else today takes no lock for writing.
void SqliteStreamFactsCache::expire(bool writes) {
  const std::lock_guard lock(writerMutex_);
  if (off_.load(std::memory_order_relaxed) || !writer_) return;
  Writer& w = *writer_;
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  if (!writes) {
    const std::variant<WalkedAt, SqliteStatus> at = walkPlace(w.db, w.walkedAt);
    if (const auto* failure = std::get_if<SqliteStatus>(&at)) return fail(*failure);
    if (std::get<WalkedAt>(at).day >= today) return;
  }
  if (SqliteStatus s = w.transact([&] { return w.walkOn(today); }); !s.ok()) fail(s);
}

}  // namespace mp3tohtml
