/*
 * Runs SQL text on an existing SQLite database and turns failures into exceptions that carry
 * SQLite's message or the statement. Both single-value queries share one helper that prepares,
 * steps once, reads and finalizes.
 */
#include "support/cache_file.h"

#include <ctime>
#include <stdexcept>

#include <sqlite3.h>

namespace mp3tohtml::testing {

CacheFile::CacheFile(const std::string& path) {
  // Without the create flag a missing file is an error, not a new empty database.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, which needs closing even after a failed open, so it is
    // copied first.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw std::runtime_error(path + ": " + message);
  }
  // Waits up to ten seconds for another connection's lock before failing as busy.
  sqlite3_busy_timeout(db_, 10'000);
}

CacheFile::~CacheFile() { sqlite3_close(db_); }

void CacheFile::execute(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "failed";
    sqlite3_free(error);
    throw std::runtime_error(sql + ": " + message);
  }
}

namespace {

template <typename Read>
auto firstColumn(sqlite3* db, const std::string& sql, Read read) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
  }
  if (sqlite3_step(statement) != SQLITE_ROW) {
    sqlite3_finalize(statement);
    throw std::runtime_error(sql + ": no row");
  }
  // Read before finalizing, which ends the life of the column's bytes.
  auto value = read(statement);
  sqlite3_finalize(statement);
  return value;
}

}  // namespace

std::int64_t CacheFile::integer(const std::string& sql) {
  return firstColumn(db_, sql, [](sqlite3_stmt* s) { return static_cast<std::int64_t>(sqlite3_column_int64(s, 0)); });
}

std::string CacheFile::text(const std::string& sql) {
  return firstColumn(db_, sql, [](sqlite3_stmt* s) {
    // SQL NULL gives a null pointer and zero bytes, hence an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  });
}

std::int64_t CacheFile::today() { return static_cast<std::int64_t>(std::time(nullptr)) / 86'400; }

}  // namespace mp3tohtml::testing
