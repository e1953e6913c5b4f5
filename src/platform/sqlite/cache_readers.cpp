/*
 * Reads stored facts back through a bounded pool of connections, either a range of a directory's
 * entries at a time or one file by its key. A read takes an idle reader, opens one while fewer
 * than kMostReaders exist, or waits, and has to give it back on every way out. A lent reader
 * belongs to its borrower alone, so queries run without readersMutex_, which guards the idle list
 * and the count. Trouble goes to fail, and takeReader lends nothing once it finds off_ set.
 */
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <sqlite3.h>

#include "platform/sqlite/cache_schema.h"
#include "platform/sqlite/packed_facts.h"
#include "platform/sqlite/sqlite_stream_facts_cache.h"

namespace mp3tohtml {

namespace {

// The stamp and the reader stand beside the key in the condition, so a file changed since it was
// stored finds no row rather than old facts.
constexpr const char* kFind =
    "SELECT seen_day, facts FROM stream_facts WHERE directory_device = ?1 AND directory_inode = ?2 AND part = ?3 AND "
    "device = ?4 AND file_system = ?5 AND inode = ?6 AND size = ?7 AND mtime_ns = ?8 AND ctime_ns = ?9 AND reader = "
    "?10";
// The columns of a fetch: the key, the stamp, seen_day and the facts; the bounds' columns are ?3 to
// ?6 (above) and ?7 to ?10 (up to).
constexpr const char* kFetchFirst =
    "SELECT part, device, file_system, inode, size, mtime_ns, ctime_ns, seen_day, facts FROM stream_facts WHERE "
    "directory_device = ?1 AND directory_inode = ?2 AND (part, device, file_system, inode) <= (?7, ?8, ?9, ?10) AND "
    "reader = ?11 ORDER BY part, device, file_system, inode LIMIT ?12";
// Row values compare from the left, in the order of the primary key, so a fetch resumes just past
// the last key: after (2, 9, 9, 9), both (2, 9, 9, 10) and (3, 0, 0, 0) qualify.
constexpr const char* kFetchRange =
    "SELECT part, device, file_system, inode, size, mtime_ns, ctime_ns, seen_day, facts FROM stream_facts WHERE "
    "directory_device = ?1 AND directory_inode = ?2 AND (part, device, file_system, inode) > (?3, ?4, ?5, ?6) AND "
    "(part, device, file_system, inode) <= (?7, ?8, ?9, ?10) AND reader = ?11 ORDER BY part, device, file_system, "
    "inode LIMIT ?12";

}  // namespace

std::unique_ptr<SqliteStreamFactsCache::Reader> SqliteStreamFactsCache::takeReader() {
  {
    std::unique_lock lock(readersMutex_);
    readerFree_.wait(lock, [this] { return !idleReaders_.empty() || readers_ < kMostReaders || off_.load(); });
    if (off_.load()) return nullptr;
    if (!idleReaders_.empty()) {
      std::unique_ptr<Reader> reader = std::move(idleReaders_.back());
      idleReaders_.pop_back();
      return reader;
    }
    // Counted before the lock is left, so that two threads cannot both take the last place while
    // the slow opening runs unlocked; a failed opening takes the count back.
    ++readers_;
  }
  std::unique_ptr<Reader> reader = openReader();
  if (!reader) {
    const std::lock_guard lock(readersMutex_);
    --readers_;
  }
  readerFree_.notify_one();
  return reader;
}

std::unique_ptr<SqliteStreamFactsCache::Reader> SqliteStreamFactsCache::openReader() {
  auto reader = std::make_unique<Reader>();
  if (SqliteStatus s = reader->db.open(settings_.path, false); !s.ok()) {
    fail(s);
    return nullptr;
  }
  reader->db.setBusyTimeout(kBusyTimeoutMs);
  // A reader scans a directory's entries once, in order: a few pages of its own do. Mapped, the
  // whole file read stayed in the run's resident memory (12 of 63 MB at 100,000 files).
  if (SqliteStatus s = reader->db.execute("PRAGMA cache_size = -256"); !s.ok()) {
    fail(s);
    return nullptr;
  }
  for (auto [sql, statement] : {std::pair{kFind, &reader->find}, std::pair{kFetchFirst, &reader->fetchFirst},
                                std::pair{kFetchRange, &reader->fetchRange}}) {
    if (SqliteStatus s = reader->db.prepare(sql, *statement); !s.ok()) {
      fail(s);
      return nullptr;
    }
  }
  return reader;
}

void SqliteStreamFactsCache::giveBack(std::unique_ptr<Reader> reader) {
  {
    const std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(std::move(reader));
  }
  readerFree_.notify_one();
}

// Fills entries with keys above `after`, or from the directory's start without it, up to and
// including upTo. True means rows remain; false means the range is done or the cache is off, and
// then entries is empty.
bool SqliteStreamFactsCache::fetch(const DirectoryIdentity& where, const std::optional<FileKey>& after,
                                   const FileKey& upTo, std::size_t most, FetchedEntries& entries) {
  if (!opened()) return false;
  std::unique_ptr<Reader> reader = takeReader();
  if (!reader) return false;
  SqliteStatement& fetch = after ? reader->fetchRange : reader->fetchFirst;
  fetch.bind(1, where.device);
  fetch.bind(2, where.inode);
  if (after) bindFileKey(fetch, 3, *after);
  bindFileKey(fetch, 7, upTo);
  fetch.bind(11, readerId_);
  // One row more than wanted is asked for: with most at 100, a 101st row is not added but shows
  // that the range goes on.
  fetch.bind(12, static_cast<std::int64_t>(most + 1));
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  bool more = false;
  int code = SQLITE_ROW;
  while ((code = fetch.step()) == SQLITE_ROW) {
    if (entries.size() == most) {
      more = true;
      break;
    }
    bool intact = fetch.isBytes(8);
    for (int column = 0; column <= 7; ++column) intact = intact && fetch.isInteger(column);
    if (!intact) {
      fail({CacheTrouble::corrupt, "an entry does not hold what was stored"});
      break;
    }
    if (!entries.add(FileKey{fetch.integer(0), fetch.integer(1), fetch.integer(2), fetch.integer(3)},
                     EntryStamp{fetch.integer(4), fetch.integer(5), fetch.integer(6)}, fetch.integer(7) < today,
                     fetch.bytes(8))) {
      more = true;
      break;
    }
  }
  // A loop left by break still holds SQLITE_ROW, which is no database error.
  if (code != SQLITE_ROW && code != SQLITE_DONE) fail(reader->db.failure(code));
  // Reset before the reader goes back: SQLite refuses to bind to a statement still in the middle
  // of its rows.
  fetch.reset();
  giveBack(std::move(reader));
  if (off_.load(std::memory_order_relaxed)) {
    entries.clear();
    return false;
  }
  entries.seal();
  return more;
}

// lookupsLeft at 0 means that the reader has no transaction open. Until it counts down to 0 again,
// lookups on this reader see one snapshot, so an entry committed meanwhile by another connection
// may be missed.
std::optional<KeptFacts> SqliteStreamFactsCache::lookUp(const Place& place) {
  if (!opened()) return std::nullopt;
  std::unique_ptr<Reader> reader = takeReader();
  if (!reader) return std::nullopt;
  // One read transaction for many lookups: a lookup is then a search of the file's pages, without
  // taking and leaving the log's shared locks each time.
  if (reader->lookupsLeft == 0) {
    if (SqliteStatus s = reader->db.execute("BEGIN"); !s.ok()) {
      fail(s);
      giveBack(std::move(reader));
      return std::nullopt;
    }
    reader->lookupsLeft = kLookupsATransaction;
  }
  SqliteStatement& find = reader->find;
  bindKey(find, place.where, place.stamp, readerId_);
  std::optional<KeptFacts> facts;
  std::int64_t seenDay = 0;
  const int code = find.step();
  if (code == SQLITE_ROW) {
    if (find.isInteger(0) && find.isBytes(1)) facts = unpackFacts(find.bytes(1), place.stamp.size);
    seenDay = find.integer(0);
    if (!facts) fail({CacheTrouble::corrupt, "an entry does not hold what was stored"});
  } else if (code != SQLITE_DONE) {
    fail(reader->db.failure(code));
  }
  find.reset();
  if (--reader->lookupsLeft == 0) reader->db.execute("COMMIT");
  giveBack(std::move(reader));
  // Only an entry dated before today goes on to seen: with today_ at 20000, a seenDay of 19999
  // does and 20000 does not.
  if (facts && seenDay < today_.load(std::memory_order_relaxed)) seen(place);
  return facts;
}

// Each reader's transaction ends with the run: the next run then reads what this one wrote, and the
// log can be folded into the file.
void SqliteStreamFactsCache::endLookups() {
  const std::lock_guard lock(readersMutex_);
  // Only idle readers are reached, so lookups have to be over by now: one still lent out would
  // keep its transaction.
  for (const std::unique_ptr<Reader>& reader : idleReaders_) {
    if (reader->lookupsLeft > 0) reader->db.execute("COMMIT");
    reader->lookupsLeft = 0;
  }
}

}  // namespace mp3tohtml
