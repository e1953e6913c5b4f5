#include "platform/sqlite/cache_schema.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "platform/sqlite/sqlite_stream_facts_cache.h"

namespace mp3tohtml {

namespace {

constexpr std::int64_t kApplicationId = 0x6d703368;  // "mp3h", so that no other program's database is taken for one
constexpr std::int64_t kSchemaVersion = 6;           // an older cache is emptied and made again

// One entry a file of a directory, the facts packed (packed_facts.h): what another stamp or reader
// stored for it is replaced. A directory's entries lie side by side, in the order of the key.
// A reader's version is held once, and each entry names its reader by number. No index on
// seen_day: each insert would pay a second tree's search, and expiry walks the table instead, from
// where the last walk stopped.
constexpr const char* kSchema = R"(
CREATE TABLE readers (
  id INTEGER PRIMARY KEY,
  version TEXT NOT NULL UNIQUE
);
CREATE TABLE stream_facts (
  directory_device INTEGER NOT NULL,
  directory_inode INTEGER NOT NULL,
  part INTEGER NOT NULL,
  device INTEGER NOT NULL,
  file_system INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  ctime_ns INTEGER NOT NULL,
  reader INTEGER NOT NULL,
  seen_day INTEGER NOT NULL,
  facts BLOB NOT NULL,
  PRIMARY KEY (directory_device, directory_inode, part, device, file_system, inode)
) WITHOUT ROWID;
CREATE TABLE expiry_walk (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  day INTEGER NOT NULL,
  directory_device INTEGER,
  directory_inode INTEGER,
  part INTEGER,
  device INTEGER,
  file_system INTEGER,
  inode INTEGER
);
PRAGMA application_id = 1836069736;
PRAGMA user_version = 6;
)";
static_assert(kApplicationId == 1836069736 && kSchemaVersion == 6, "the schema's pragmas say the same");

constexpr const char* kFindReader = "SELECT id FROM readers WHERE version = ?1";
constexpr const char* kAddReader = "INSERT OR IGNORE INTO readers (version) VALUES (?1)";

constexpr const char* kWhatIsThere =
    "SELECT (SELECT application_id FROM pragma_application_id), (SELECT user_version FROM pragma_user_version), "
    "(SELECT count(*) FROM sqlite_schema)";

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// The parts are even however a file system numbers its inodes: by the top bits of a
// multiplicative hash. The cache's layout: a change raises kSchemaVersion.
std::int64_t partOf(std::uint64_t inode) {
  static_assert(SqliteStreamFactsCache::kParts == 8);
  return static_cast<std::int64_t>((inode * 0x9E3779B97F4A7C15u) >> 61);
}

std::optional<CacheFailure> executed(SqliteDatabase& db, const char* sql) {
  if (SqliteStatus s = db.execute(sql); !s.ok()) return failureOf(s);
  return std::nullopt;
}

enum class Found { current, older, empty };

// What the file holds, as `there` reads it (kWhatIsThere).
std::variant<Found, CacheFailure> look(SqliteDatabase& db, SqliteStatement& there) {
  if (const int code = there.step(); code != SQLITE_ROW) return failureOf(db.failure(code));
  const std::int64_t id = there.integer(0);
  const std::int64_t version = there.integer(1);
  const std::int64_t objects = there.integer(2);
  there.reset();
  if (id == kApplicationId && version == kSchemaVersion) return Found::current;
  if (id == kApplicationId && version < kSchemaVersion) return Found::older;
  if (id == 0 && version == 0 && objects == 0) return Found::empty;
  if (id == kApplicationId) return CacheFailure{CacheTrouble::unusable, "made by a later version of mp3tohtml"};
  return CacheFailure{CacheTrouble::corrupt, "not a cache of mp3tohtml"};
}

std::optional<CacheFailure> useLog(SqliteDatabase& db) {
  {
    SqliteStatement mode;
    if (SqliteStatus s = db.prepare("PRAGMA journal_mode = WAL", mode); !s.ok()) return failureOf(s);
    // A file not yet in the log's mode that another run writes at that moment refuses the change
    // at once, without the busy wait (SQLite's guard against two connections waiting on each
    // other): it is asked again, as long as a busy wait would last.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SqliteStreamFactsCache::kBusyTimeoutMs);
    int code = mode.step();
    while ((code & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < until) {
      mode.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      code = mode.step();
    }
    if (code != SQLITE_ROW) return failureOf(db.failure(code));
    if (mode.text(0) != "wal") return CacheFailure{CacheTrouble::unusable, "no write-ahead log on this file system"};
  }
  // A commit waits for no disk: a cache that loses its last transactions in a crash loses nothing a
  // run needs.
  return executed(db, "PRAGMA synchronous = NORMAL");
}

// Made in one transaction, unless another run made it meanwhile; what an older version kept is
// dropped, as every entry would be read again anyway. After a failure the connection's end rolls
// back.
std::optional<CacheFailure> makeAgain(SqliteDatabase& db, SqliteStatement& there) {
  if (std::optional<CacheFailure> failure = executed(db, "BEGIN IMMEDIATE")) return failure;
  const std::variant<Found, CacheFailure> meanwhile = look(db, there);
  if (const auto* failure = std::get_if<CacheFailure>(&meanwhile)) return *failure;
  if (std::get<Found>(meanwhile) != Found::current) {
    for (const char* sql : {"DROP TABLE IF EXISTS stream_facts", "DROP TABLE IF EXISTS readers",
                            "DROP TABLE IF EXISTS expiry_walk", kSchema}) {
      if (std::optional<CacheFailure> failure = executed(db, sql)) return failure;
    }
  }
  return executed(db, "COMMIT");
}

}  // namespace

FileKey endOfPart(std::int64_t part) { return FileKey{part, kMost, kMost, kMost}; }

FileKey keyOf(const FileStamp& stamp) {
  return FileKey{partOf(stamp.inode), static_cast<std::int64_t>(stamp.device),
                 static_cast<std::int64_t>(stamp.fileSystem), static_cast<std::int64_t>(stamp.inode)};
}

EntryStamp entryStampOf(const FileStamp& stamp) {
  return EntryStamp{static_cast<std::int64_t>(stamp.size), stamp.mtimeNs, stamp.ctimeNs};
}

void bindPlace(SqliteStatement& statement, int first, const DirectoryIdentity& where, const FileStamp& stamp) {
  statement.bind(first, where.device);
  statement.bind(first + 1, where.inode);
  statement.bind(first + 2, partOf(stamp.inode));
  statement.bind(first + 3, stamp.device);
  statement.bind(first + 4, stamp.fileSystem);
  statement.bind(first + 5, stamp.inode);
}

void bindKey(SqliteStatement& statement, const DirectoryIdentity& where, const FileStamp& stamp, std::int64_t reader) {
  bindPlace(statement, 1, where, stamp);
  statement.bind(7, stamp.size);
  statement.bind(8, stamp.mtimeNs);
  statement.bind(9, stamp.ctimeNs);
  statement.bind(10, reader);
}

void bindFileKey(SqliteStatement& statement, int first, const FileKey& key) {
  statement.bind(first, key.part);
  statement.bind(first + 1, key.device);
  statement.bind(first + 2, key.fileSystem);
  statement.bind(first + 3, key.inode);
}

std::optional<CacheFailure> readySchema(SqliteDatabase& db) {
  // The first statement reads the file: here a file that is no database shows, and one of
  // another program is left before anything of it is changed.
  SqliteStatement there;
  if (SqliteStatus s = db.prepare(kWhatIsThere, there); !s.ok()) return failureOf(s);
  const std::variant<Found, CacheFailure> found = look(db, there);
  if (const auto* failure = std::get_if<CacheFailure>(&found)) return *failure;
  if (std::optional<CacheFailure> failure = useLog(db)) return failure;
  if (std::get<Found>(found) == Found::current) return std::nullopt;
  return makeAgain(db, there);
}

// Looked for first, so that a run of a known reader takes no lock for writing.
std::variant<std::int64_t, CacheFailure> readerNumber(SqliteDatabase& db, std::string_view version) {
  SqliteStatement findReader;
  SqliteStatement addReader;
  if (SqliteStatus s = db.prepare(kFindReader, findReader); !s.ok()) return failureOf(s);
  if (SqliteStatus s = db.prepare(kAddReader, addReader); !s.ok()) return failureOf(s);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      addReader.bind(1, version);
      const int code = addReader.step();
      addReader.reset();
      if (code != SQLITE_DONE) return failureOf(db.failure(code));
    }
    findReader.bind(1, version);
    const int code = findReader.step();
    const std::optional<std::int64_t> id = code == SQLITE_ROW ? std::optional(findReader.integer(0)) : std::nullopt;
    findReader.reset();
    if (code != SQLITE_ROW && code != SQLITE_DONE) return failureOf(db.failure(code));
    if (id) return *id;
  }
  return CacheFailure{CacheTrouble::corrupt, "its readers do not hold what was stored"};
}

std::int64_t daysSince1970() { return static_cast<std::int64_t>(std::time(nullptr)) / 86'400; }

}  // namespace mp3tohtml
