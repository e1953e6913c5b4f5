#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mp3tohtml {

// What became of a call into SQLite: its result code, and the reason to tell when it failed.
struct SqliteStatus {
  int code = 0;
  std::string reason;
  bool ok() const { return code == 0; }
};

// One prepared statement, finalized when it goes out of scope. Its text is bound without a copy:
// what is bound must last until the statement is reset.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void bind(int index, std::int64_t value);
  void bind(int index, std::uint64_t value);  // as the 64 bits of a signed number
  void bind(int index, std::string_view text);
  void bindBytes(int index, const void* bytes, std::size_t count);
  void bindNull(int index);
  // SQLITE_ROW, SQLITE_DONE or the error's code.
  int step();
  // Ready for the next binding, the previous one's read transaction over.
  void reset();

  bool isInteger(int column) const;
  bool isBytes(int column) const;
  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::span<const std::uint8_t> bytes(int column) const;  // until the next step or reset

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// One connection, closed when it goes out of scope; used by one thread at a time.
class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  ~SqliteDatabase();
  SqliteDatabase(SqliteDatabase&& other) noexcept;
  SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // The database file at path, made when `create`; the reason names the system's error when there
  // is one.
  SqliteStatus open(const std::string& path, bool create);
  bool readOnly() const;
  void setBusyTimeout(int milliseconds);
  SqliteStatus execute(const char* sql);
  SqliteStatus prepare(const char* sql, SqliteStatement& statement);
  // The reason for a code that a statement of this connection returned.
  SqliteStatus failure(int code) const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace mp3tohtml
