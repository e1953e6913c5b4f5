#include "platform/sqlite/sqlite_database.h"

#include <utility>

#include <sqlite3.h>

#include "platform/posix/error_text.h"

namespace mp3tohtml {

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

void SqliteStatement::bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }

void SqliteStatement::bind(int index, std::uint64_t value) { bind(index, static_cast<std::int64_t>(value)); }

void SqliteStatement::bind(int index, std::string_view text) {
  // A pointer that is never null, so that an empty text is bound as one and not as NULL.
  sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void SqliteStatement::bindBytes(int index, const void* bytes, std::size_t count) {
  // Never a null pointer, which would bind NULL, for no bytes.
  static const std::uint8_t none = 0;
  sqlite3_bind_blob(statement_, index, count == 0 ? &none : bytes, static_cast<int>(count), SQLITE_STATIC);
}

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(statement_, index); }

int SqliteStatement::step() { return sqlite3_step(statement_); }

void SqliteStatement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::isInteger(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_INTEGER; }

bool SqliteStatement::isBytes(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_BLOB; }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return std::string(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::span<const std::uint8_t> SqliteStatement::bytes(int column) const {
  const auto* start = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const auto count = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  if (start == nullptr) return {};
  return {start, count};
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(db_); }

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteStatus SqliteDatabase::open(const std::string& path, bool create) {
  // One thread at a time uses a connection, so SQLite's own locking of it is left out.
  // A symbolic link put in the cache's place is not followed to a file of someone else's choosing.
  const int flags =
      SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (code == SQLITE_OK) return {};
  SqliteStatus status = failure(code);
  sqlite3_close_v2(db_);
  db_ = nullptr;
  return status;
}

bool SqliteDatabase::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

void SqliteDatabase::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

SqliteStatus SqliteDatabase::execute(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return code == SQLITE_OK ? SqliteStatus{} : failure(code);
}

SqliteStatus SqliteDatabase::prepare(const char* sql, SqliteStatement& statement) {
  sqlite3_stmt* prepared = nullptr;
  const int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
  if (code != SQLITE_OK) return failure(code);
  statement = SqliteStatement(prepared);
  return {};
}

SqliteStatus SqliteDatabase::failure(int code) const {
  const int primary = code & 0xff;
  // "unable to open database file" says less than the system does.
  const int error = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  if (error != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY)) {
    return SqliteStatus{code, systemMessage(error)};
  }
  return SqliteStatus{code, sqlite3_errstr(code)};
}

}  // namespace mp3tohtml
