#include "platform/sqlite/sqlite_stream_facts_cache.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/file_descriptor.h"

namespace mp3tohtml {

namespace {

constexpr std::int64_t kApplicationId = 0x6d703368;  // "mp3h", so that no other program's database is taken for one
constexpr std::int64_t kSchemaVersion = 2;           // an older cache is emptied and made again

constexpr const char* kSchema = R"(
CREATE TABLE stream_facts (
  device INTEGER NOT NULL,
  file_system INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  ctime_ns INTEGER NOT NULL,
  reader TEXT NOT NULL,
  seen_day INTEGER NOT NULL,
  bitrate_kbps INTEGER NOT NULL,
  sample_rate_hz INTEGER NOT NULL,
  duration_s INTEGER,
  has_id3v1 INTEGER NOT NULL,
  has_text_tag INTEGER NOT NULL,
  title TEXT NOT NULL,
  artist TEXT NOT NULL,
  album TEXT NOT NULL,
  year TEXT NOT NULL,
  comment TEXT NOT NULL,
  genre TEXT NOT NULL,
  head BLOB NOT NULL,
  tail BLOB NOT NULL,
  PRIMARY KEY (device, file_system, inode)
) WITHOUT ROWID;
CREATE INDEX stream_facts_seen ON stream_facts (seen_day);
PRAGMA application_id = 1836069736;
PRAGMA user_version = 2;
)";
static_assert(kApplicationId == 1836069736 && kSchemaVersion == 2, "the schema's pragmas say the same");

constexpr const char* kWhatIsThere =
    "SELECT (SELECT application_id FROM pragma_application_id), (SELECT user_version FROM pragma_user_version), "
    "(SELECT count(*) FROM sqlite_schema)";

// One entry a file: what another stamp or reader stored for it is replaced.
constexpr const char* kFind =
    "SELECT seen_day, bitrate_kbps, sample_rate_hz, duration_s, has_id3v1, has_text_tag, title, artist, album, "
    "year, comment, genre, head, tail FROM stream_facts WHERE device = ?1 AND file_system = ?2 AND inode = ?3 AND size "
    "= ?4 "
    "AND "
    "mtime_ns = ?5 AND ctime_ns = ?6 AND reader = ?7";
constexpr const char* kStore =
    "INSERT OR REPLACE INTO stream_facts (device, file_system, inode, size, mtime_ns, ctime_ns, reader, seen_day, "
    "bitrate_kbps, sample_rate_hz, duration_s, has_id3v1, has_text_tag, title, artist, album, year, comment, genre, "
    "head, tail) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
    "?21)";
constexpr const char* kSeen =
    "UPDATE stream_facts SET seen_day = ?1 WHERE device = ?2 AND file_system = ?3 AND inode = ?4 AND seen_day < ?1";
constexpr const char* kAnyExpired = "SELECT EXISTS (SELECT 1 FROM stream_facts WHERE seen_day <= ?1)";
constexpr const char* kExpire =
    "DELETE FROM stream_facts WHERE (device, file_system, inode) IN "
    "(SELECT device, file_system, inode FROM stream_facts WHERE seen_day <= ?1 LIMIT ?2)";

std::int64_t daysSince1970() { return static_cast<std::int64_t>(std::time(nullptr)) / 86'400; }

void bindKey(SqliteStatement& statement, const FileStamp& stamp, const std::string& reader) {
  statement.bind(1, stamp.device);
  statement.bind(2, stamp.fileSystem);
  statement.bind(3, stamp.inode);
  statement.bind(4, stamp.size);
  statement.bind(5, stamp.mtimeNs);
  statement.bind(6, stamp.ctimeNs);
  statement.bind(7, std::string_view(reader));
}

bool fitsInt(const SqliteStatement& row, int column) {
  return row.isInteger(column) && row.integer(column) >= std::numeric_limits<int>::min() &&
         row.integer(column) <= std::numeric_limits<int>::max();
}

// The facts of the row kFind selected; nothing when its columns do not hold what was stored.
std::optional<KeptFacts> factsOf(const SqliteStatement& row) {
  if (!fitsInt(row, 1) || !fitsInt(row, 2) || !(row.isNull(3) || fitsInt(row, 3)) || !row.isInteger(4) ||
      !row.isInteger(5) || !row.isBytes(12) || !row.isBytes(13)) {
    return std::nullopt;
  }
  for (int column = 6; column <= 11; ++column) {
    if (!row.isText(column)) return std::nullopt;
  }
  KeptFacts kept;
  const std::span<const std::uint8_t> head = row.bytes(12);
  const std::span<const std::uint8_t> tail = row.bytes(13);
  if (head.size() > kept.head.size() || (!tail.empty() && tail.size() != kept.tail.size())) return std::nullopt;
  std::copy(head.begin(), head.end(), kept.head.begin());
  kept.headCount = head.size();
  std::copy(tail.begin(), tail.end(), kept.tail.begin());
  kept.tailCount = tail.size();
  AudioFacts& facts = kept.audio;
  facts.bitrateKbps = static_cast<int>(row.integer(1));
  facts.sampleRateHz = static_cast<int>(row.integer(2));
  if (!row.isNull(3)) facts.durationSeconds = static_cast<int>(row.integer(3));
  facts.hasId3v1 = row.integer(4) != 0;
  facts.hasTextTag = row.integer(5) != 0;
  facts.title = row.text(6);
  facts.artist = row.text(7);
  facts.album = row.text(8);
  facts.year = row.text(9);
  facts.comment = row.text(10);
  facts.genre = row.text(11);
  return kept;
}

// The directories up to path's file, each made 0700 when missing (as a cache's place is made);
// the system's error and the directory it stopped at, when one could not be made.
std::pair<int, std::string> makeDirectoriesFor(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return {errno, directory};
  }
  return {0, {}};
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file of the cache may hold what another user wrote, and so facts no file of the user's has.
const char* unsafeCacheFile(const struct stat& status) {
  if (status.st_uid != ::geteuid()) return "owned by another user";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
  return nullptr;
}

}  // namespace

// In the table's order, so that a batch writes each page it touches once.
void SqliteStreamFactsCache::sortByKey(std::vector<Stored>& stores) {
  std::sort(stores.begin(), stores.end(), [](const Stored& a, const Stored& b) {
    return std::tie(a.stamp.device, a.stamp.fileSystem, a.stamp.inode) <
           std::tie(b.stamp.device, b.stamp.fileSystem, b.stamp.inode);
  });
}

struct SqliteStreamFactsCache::Reader {
  SqliteDatabase db;
  SqliteStatement find;
  int lookupsLeft = 0;  // in the read transaction; none: not in one
};

struct SqliteStreamFactsCache::Writer {
  SqliteDatabase db;
  SqliteStatement store;
  SqliteStatement seen;
  SqliteStatement anyExpired;
  SqliteStatement expire;
};

SqliteStreamFactsCache::SqliteStreamFactsCache(StreamFactsCacheSettings settings)
    : settings_(std::move(settings)), today_(daysSince1970()) {
  // Before SQLite starts: without its count of the memory it holds, its allocations take no lock
  // that the threads' lookups would queue on. Refused, and harmless, once SQLite has started.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// The readers close first, so that the writer's connection, the last, folds the log into the file.
SqliteStreamFactsCache::~SqliteStreamFactsCache() { idleReaders_.clear(); }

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
  if (settings_.makeDirectories) {
    const auto [error, directory] = makeDirectoriesFor(path);
    if (error != 0) return fail(Trouble::unusable, errorText(directory, error));
  }
  // Made here, so that a failure names the system's reason (SQLite tells the last of its tries),
  // and checked: a FIFO or a device would hold the run or feed it what is not a database.
  {
    // Only the user reads it: it holds the tags of files that others may not read.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return fail(Trouble::unusable, systemMessage(errno));
    const FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return fail(Trouble::unusable, "not a regular file");
    if (const char* unsafe = unsafeCacheFile(status)) return fail(Trouble::unsafe, unsafe);
    // SQLite takes up a log it finds beside the file: one another user put there would be read.
    // In a directory that others may write, one could come between this look and SQLite's open.
    struct stat place {};
    if (::stat(directoryOf(path).c_str(), &place) != 0) return fail(Trouble::unusable, systemMessage(errno));
    if ((place.st_uid != ::geteuid() && place.st_uid != 0) || (place.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return fail(Trouble::unsafe, "in a directory that other users may write");
    }
    for (const char* suffix : {"-wal", "-shm"}) {
      struct stat beside {};
      if (::lstat((path + suffix).c_str(), &beside) != 0) continue;
      const char* unsafeBeside = S_ISREG(beside.st_mode) ? unsafeCacheFile(beside) : "not a regular file";
      if (unsafeBeside != nullptr) return fail(Trouble::unsafe, std::string(suffix + 1) + " file: " + unsafeBeside);
    }
  }
  auto writer = std::make_unique<Writer>();
  SqliteDatabase& db = writer->db;
  if (SqliteStatus opening = db.open(path, true); !opening.ok()) return fail(opening);
  // SQLite opens a file it may not write for reading only.
  if (db.readOnly()) return fail(Trouble::unusable, "cannot be written");
  db.setBusyTimeout(kBusyTimeoutMs);

  // The first statement reads the file: here a file that is no database shows, and one of
  // another program is left before anything of it is changed.
  SqliteStatement there;
  if (SqliteStatus s = db.prepare(kWhatIsThere, there); !s.ok()) return fail(s);
  enum class Found { current, older, empty };
  const auto look = [&]() -> std::optional<Found> {  // nothing after a failure
    if (const int code = there.step(); code != SQLITE_ROW) {
      fail(db.failure(code));
      return std::nullopt;
    }
    const std::int64_t id = there.integer(0);
    const std::int64_t version = there.integer(1);
    const std::int64_t objects = there.integer(2);
    there.reset();
    if (id == kApplicationId && version == kSchemaVersion) return Found::current;
    if (id == kApplicationId && version < kSchemaVersion) return Found::older;
    if (id == 0 && version == 0 && objects == 0) return Found::empty;
    if (id == kApplicationId) {
      fail(Trouble::unusable, "made by a later version of mp3tohtml");
    } else {
      fail(Trouble::corrupt, "not a cache of mp3tohtml");
    }
    return std::nullopt;
  };
  const std::optional<Found> found = look();
  if (!found) return;

  SqliteStatement mode;
  if (SqliteStatus s = db.prepare("PRAGMA journal_mode = WAL", mode); !s.ok()) return fail(s);
  if (const int code = mode.step(); code != SQLITE_ROW) return fail(db.failure(code));
  if (mode.text(0) != "wal") return fail(Trouble::unusable, "no write-ahead log on this file system");
  mode = SqliteStatement();
  // A commit waits for no disk: a cache that loses its last transactions in a crash loses nothing a
  // run needs.
  if (SqliteStatus s = db.execute("PRAGMA synchronous = NORMAL"); !s.ok()) return fail(s);

  if (*found != Found::current) {
    // Made in one transaction, unless another run made it meanwhile; what an older version kept
    // is dropped, as every entry would be read again anyway.
    if (SqliteStatus s = db.execute("BEGIN IMMEDIATE"); !s.ok()) return fail(s);
    const std::optional<Found> meanwhile = look();
    if (!meanwhile) return;  // the connection's end rolls back
    if (*meanwhile != Found::current) {
      if (SqliteStatus s = db.execute("DROP TABLE IF EXISTS stream_facts"); !s.ok()) return fail(s);
      if (SqliteStatus s = db.execute(kSchema); !s.ok()) return fail(s);
    }
    if (SqliteStatus s = db.execute("COMMIT"); !s.ok()) return fail(s);
  }
  there = SqliteStatement();

  for (auto [sql, statement] : {std::pair{kStore, &writer->store}, std::pair{kSeen, &writer->seen},
                                std::pair{kAnyExpired, &writer->anyExpired}, std::pair{kExpire, &writer->expire}}) {
    if (SqliteStatus s = db.prepare(sql, *statement); !s.ok()) return fail(s);
  }
  {
    const std::lock_guard lock(writerMutex_);
    writer_ = std::move(writer);
  }
  open_.store(true, std::memory_order_release);
}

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
  // The file's pages read where they lie in the page cache, not copied into each connection's.
  if (SqliteStatus s = reader->db.execute("PRAGMA mmap_size = 1073741824"); !s.ok()) {
    fail(s);
    return nullptr;
  }
  if (SqliteStatus s = reader->db.prepare(kFind, reader->find); !s.ok()) {
    fail(s);
    return nullptr;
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

std::optional<KeptFacts> SqliteStreamFactsCache::find(const FileStamp& stamp) {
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
  bindKey(find, stamp, settings_.readerVersion);
  std::optional<KeptFacts> facts;
  std::int64_t seen = 0;
  const int code = find.step();
  if (code == SQLITE_ROW) {
    facts = factsOf(find);
    seen = find.integer(0);
    if (!facts) fail(Trouble::corrupt, "an entry does not hold what was stored");
  } else if (code != SQLITE_DONE) {
    fail(reader->db.failure(code));
  }
  find.reset();
  if (--reader->lookupsLeft == 0) reader->db.execute("COMMIT");
  giveBack(std::move(reader));
  if (facts && seen < today_.load(std::memory_order_relaxed)) {
    const std::lock_guard lock(pendingMutex_);
    seenBeforeToday_.push_back(stamp);
  }
  return facts;
}

void SqliteStreamFactsCache::store(const FileStamp& stamp, const KeptFacts& facts) {
  if (!opened()) return;
  const std::lock_guard lock(pendingMutex_);
  if (pendingStores_.size() >= kMostPending) return;
  pendingStores_.push_back(Stored{stamp, facts});
  if (!drainer_.joinable()) {
    try {
      drainer_ = std::jthread([this](std::stop_token stop) { drain(stop); });
    } catch (const std::system_error&) {
      // No thread to be had: what is pending is written when the run ends.
    }
  }
  if (pendingStores_.size() >= kStoreBatch) batchReady_.notify_one();
}

void SqliteStreamFactsCache::drain(std::stop_token stop) {
  std::unique_lock lock(pendingMutex_);
  while (batchReady_.wait(lock, stop, [this] { return pendingStores_.size() >= kStoreBatch; })) {
    std::vector<Stored> batch;
    batch.swap(pendingStores_);
    lock.unlock();
    sortByKey(batch);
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
    if (drainer_.joinable()) {
      drainer_.request_stop();
      drainer_.join();
      drainer_ = std::jthread();
    }
    std::vector<Stored> stores;
    std::vector<FileStamp> seen;
    {
      const std::lock_guard lock(pendingMutex_);
      stores.swap(pendingStores_);
      seen.swap(seenBeforeToday_);
    }
    sortByKey(stores);
    {
      const std::lock_guard lock(readersMutex_);
      for (const std::unique_ptr<Reader>& reader : idleReaders_) {
        if (reader->lookupsLeft > 0) reader->db.execute("COMMIT");
        reader->lookupsLeft = 0;
      }
    }
    if (open_.load(std::memory_order_acquire) && !off_.load(std::memory_order_relaxed)) {
      if (!stores.empty() || !seen.empty()) write(stores, seen);
      expire();
    }
    today_.store(daysSince1970(), std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    off_.store(true);  // the run itself tells of the memory it lacks
  }
}

void SqliteStreamFactsCache::write(const std::vector<Stored>& stored, const std::vector<FileStamp>& seen) {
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
  for (const Stored& entry : stored) {
    SqliteStatement& s = w.store;
    const AudioFacts& facts = entry.facts.audio;
    bindKey(s, entry.stamp, settings_.readerVersion);
    s.bind(8, today);
    s.bind(9, static_cast<std::int64_t>(facts.bitrateKbps));
    s.bind(10, static_cast<std::int64_t>(facts.sampleRateHz));
    if (facts.durationSeconds) {
      s.bind(11, static_cast<std::int64_t>(*facts.durationSeconds));
    } else {
      s.bindNull(11);
    }
    s.bind(12, static_cast<std::int64_t>(facts.hasId3v1));
    s.bind(13, static_cast<std::int64_t>(facts.hasTextTag));
    s.bind(14, std::string_view(facts.title));
    s.bind(15, std::string_view(facts.artist));
    s.bind(16, std::string_view(facts.album));
    s.bind(17, std::string_view(facts.year));
    s.bind(18, std::string_view(facts.comment));
    s.bind(19, std::string_view(facts.genre));
    s.bindBytes(20, entry.facts.head.data(), entry.facts.headCount);
    s.bindBytes(21, entry.facts.tail.data(), entry.facts.tailCount);
    if (!stepped(s)) return;
  }
  for (const FileStamp& stamp : seen) {
    w.seen.bind(1, today);
    w.seen.bind(2, stamp.device);
    w.seen.bind(3, stamp.fileSystem);
    w.seen.bind(4, stamp.inode);
    if (!stepped(w.seen)) return;
  }
  if (SqliteStatus s = w.db.execute("COMMIT"); !s.ok()) {
    w.db.execute("ROLLBACK");
    fail(s);
  }
}

// Looked for first, so that a run with nothing to remove takes no lock for writing.
void SqliteStreamFactsCache::expire() {
  const std::lock_guard lock(writerMutex_);
  if (off_.load(std::memory_order_relaxed) || !writer_) return;
  Writer& w = *writer_;
  const std::int64_t lastExpiredDay = today_.load(std::memory_order_relaxed) - kUnseenDays;
  w.anyExpired.bind(1, lastExpiredDay);
  const int code = w.anyExpired.step();
  const bool any = code == SQLITE_ROW && w.anyExpired.integer(0) != 0;
  w.anyExpired.reset();
  if (code != SQLITE_ROW) return fail(w.db.failure(code));
  if (!any) return;
  w.expire.bind(1, lastExpiredDay);
  w.expire.bind(2, static_cast<std::int64_t>(kMostExpiredPerRun));
  const int removed = w.expire.step();
  w.expire.reset();
  if (removed != SQLITE_DONE) fail(w.db.failure(removed));
}

void SqliteStreamFactsCache::fail(const SqliteStatus& status) {
  switch (status.code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return fail(Trouble::corrupt, status.reason);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return fail(Trouble::locked, status.reason);
    default: return fail(Trouble::unusable, status.reason);
  }
}

void SqliteStreamFactsCache::fail(Trouble trouble, const std::string& reason) {
  {
    const std::lock_guard lock(readersMutex_);  // so that no lookup waiting for a reader misses it
    off_.store(true);
  }
  readerFree_.notify_all();
  std::call_once(warned_, [&] {
    if (settings_.warn && (settings_.chosen || trouble != Trouble::unusable)) {
      settings_.warn(settings_.path + ": " + reason);
    }
  });
}

}  // namespace mp3tohtml
