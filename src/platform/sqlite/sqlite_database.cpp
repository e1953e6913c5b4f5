#include "platform/sqlite/sqlite_database.h"

#include <string>
#include <utility>

#include <dlfcn.h>
#include <sqlite3.h>

#include "platform/posix/error_text.h"

namespace mp3tohtml {

namespace {

// Debian's libsqlite3, loaded when the first connection opens rather than with the program, so
// that a run that keeps no cache does not pay for its start. The package still depends on it.
constexpr const char* kLibrary = "libsqlite3.so.0";

struct Sqlite {
  decltype(&::sqlite3_open_v2) open_v2 = nullptr;
  decltype(&::sqlite3_close_v2) close_v2 = nullptr;
  decltype(&::sqlite3_config) config = nullptr;
  decltype(&::sqlite3_db_readonly) db_readonly = nullptr;
  decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
  decltype(&::sqlite3_exec) exec = nullptr;
  decltype(&::sqlite3_prepare_v3) prepare_v3 = nullptr;
  decltype(&::sqlite3_system_errno) system_errno = nullptr;
  decltype(&::sqlite3_errstr) errstr = nullptr;
  decltype(&::sqlite3_finalize) finalize = nullptr;
  decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&::sqlite3_bind_text) bind_text = nullptr;
  decltype(&::sqlite3_bind_blob) bind_blob = nullptr;
  decltype(&::sqlite3_bind_null) bind_null = nullptr;
  decltype(&::sqlite3_step) step = nullptr;
  decltype(&::sqlite3_reset) reset = nullptr;
  decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
  decltype(&::sqlite3_column_type) column_type = nullptr;
  decltype(&::sqlite3_column_int64) column_int64 = nullptr;
  decltype(&::sqlite3_column_text) column_text = nullptr;
  decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
  decltype(&::sqlite3_column_blob) column_blob = nullptr;
  std::string failure;  // why it could not be loaded; empty once it is
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function, std::string& failure) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  if (function == nullptr && failure.empty()) failure = std::string(kLibrary) + ": no " + name;
  return function != nullptr;
}

Sqlite load() {
  Sqlite api;
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    api.failure = why != nullptr ? why : kLibrary;
    return api;
  }
  std::string& f = api.failure;
  resolve(library, "sqlite3_open_v2", api.open_v2, f);
  resolve(library, "sqlite3_close_v2", api.close_v2, f);
  resolve(library, "sqlite3_config", api.config, f);
  resolve(library, "sqlite3_db_readonly", api.db_readonly, f);
  resolve(library, "sqlite3_busy_timeout", api.busy_timeout, f);
  resolve(library, "sqlite3_exec", api.exec, f);
  resolve(library, "sqlite3_prepare_v3", api.prepare_v3, f);
  resolve(library, "sqlite3_system_errno", api.system_errno, f);
  resolve(library, "sqlite3_errstr", api.errstr, f);
  resolve(library, "sqlite3_finalize", api.finalize, f);
  resolve(library, "sqlite3_bind_int64", api.bind_int64, f);
  resolve(library, "sqlite3_bind_text", api.bind_text, f);
  resolve(library, "sqlite3_bind_blob", api.bind_blob, f);
  resolve(library, "sqlite3_bind_null", api.bind_null, f);
  resolve(library, "sqlite3_step", api.step, f);
  resolve(library, "sqlite3_reset", api.reset, f);
  resolve(library, "sqlite3_clear_bindings", api.clear_bindings, f);
  resolve(library, "sqlite3_column_type", api.column_type, f);
  resolve(library, "sqlite3_column_int64", api.column_int64, f);
  resolve(library, "sqlite3_column_text", api.column_text, f);
  resolve(library, "sqlite3_column_bytes", api.column_bytes, f);
  resolve(library, "sqlite3_column_blob", api.column_blob, f);
  // Before SQLite starts: without its count of the memory it holds, its allocations take no lock
  // that the threads' lookups would queue on. Refused, and harmless, once SQLite has started.
  if (f.empty()) api.config(SQLITE_CONFIG_MEMSTATUS, 0);
  return api;
}

// Loaded once, by the first thread that opens a connection; every other call is on a statement or
// connection that one made.
const Sqlite& sqlite() {
  static const Sqlite api = load();
  return api;
}

}  // namespace

SqliteStatement::~SqliteStatement() {
  if (statement_ != nullptr) sqlite().finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    if (statement_ != nullptr) sqlite().finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

void SqliteStatement::bind(int index, std::int64_t value) { sqlite().bind_int64(statement_, index, value); }

// Values above the signed maximum turn negative: 2^64 - 1 is bound as -1. Equality survives this,
// order does not.
void SqliteStatement::bind(int index, std::uint64_t value) { bind(index, static_cast<std::int64_t>(value)); }

void SqliteStatement::bind(int index, std::string_view text) {
  // A pointer that is never null, so that an empty text is bound as one and not as NULL.
  sqlite().bind_text(statement_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void SqliteStatement::bindBytes(int index, const void* bytes, std::size_t count) {
  // Never a null pointer, which would bind NULL, for no bytes.
  static const std::uint8_t none = 0;
  sqlite().bind_blob(statement_, index, count == 0 ? &none : bytes, static_cast<int>(count), SQLITE_STATIC);
}

void SqliteStatement::bindNull(int index) { sqlite().bind_null(statement_, index); }

int SqliteStatement::step() { return sqlite().step(statement_); }

void SqliteStatement::reset() {
  sqlite().reset(statement_);
  sqlite().clear_bindings(statement_);
}

bool SqliteStatement::isInteger(int column) const { return sqlite().column_type(statement_, column) == SQLITE_INTEGER; }

bool SqliteStatement::isBytes(int column) const { return sqlite().column_type(statement_, column) == SQLITE_BLOB; }

bool SqliteStatement::isNull(int column) const { return sqlite().column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::integer(int column) const { return sqlite().column_int64(statement_, column); }

std::string SqliteStatement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite().column_text(statement_, column));
  return std::string(bytes == nullptr ? "" : bytes,
                     static_cast<std::size_t>(sqlite().column_bytes(statement_, column)));
}

std::span<const std::uint8_t> SqliteStatement::bytes(int column) const {
  const auto* start = static_cast<const std::uint8_t*>(sqlite().column_blob(statement_, column));
  const auto count = static_cast<std::size_t>(sqlite().column_bytes(statement_, column));
  if (start == nullptr) return {};
  return {start, count};
}

SqliteDatabase::~SqliteDatabase() {
  if (db_ != nullptr) sqlite().close_v2(db_);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite().close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteStatus SqliteDatabase::open(const std::string& path, bool create) {
  // One thread at a time uses a connection, so SQLite's own locking of it is left out.
  // A symbolic link put in the cache's place is not followed to a file of someone else's choosing.
  const int flags =
      SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (!sqlite().failure.empty()) return SqliteStatus{SQLITE_CANTOPEN, sqlite().failure};
  const int code = sqlite().open_v2(path.c_str(), &db_, flags, nullptr);
  if (code == SQLITE_OK) return {};
  SqliteStatus status = failure(code);
  sqlite().close_v2(db_);
  db_ = nullptr;
  return status;
}

bool SqliteDatabase::readOnly() const { return sqlite().db_readonly(db_, "main") == 1; }

void SqliteDatabase::setBusyTimeout(int milliseconds) { sqlite().busy_timeout(db_, milliseconds); }

SqliteStatus SqliteDatabase::execute(const char* sql) {
  const int code = sqlite().exec(db_, sql, nullptr, nullptr, nullptr);
  return code == SQLITE_OK ? SqliteStatus{} : failure(code);
}

SqliteStatus SqliteDatabase::prepare(const char* sql, SqliteStatement& statement) {
  sqlite3_stmt* prepared = nullptr;
  const int code = sqlite().prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
  if (code != SQLITE_OK) return failure(code);
  statement = SqliteStatement(prepared);
  return {};
}

SqliteStatus SqliteDatabase::failure(int code) const {
  const int primary = code & 0xff;
  // "unable to open database file" says less than the system does.
  const int error = db_ != nullptr ? sqlite().system_errno(db_) : 0;
  if (error != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY)) {
    return SqliteStatus{code, systemMessage(error)};
  }
  return SqliteStatus{code, sqlite().errstr(code)};
}

}  // namespace mp3tohtml
