#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace mp3tohtml::testing {

// A cache file of stream facts looked into and changed the way another program would: its own
// connection, with SQLite's own calls.
class CacheFile {
 public:
  explicit CacheFile(const std::string& path);
  ~CacheFile();
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  // Throws with SQLite's message when the statement fails.
  void execute(const std::string& sql);
  // The first column of the first row.
  std::int64_t integer(const std::string& sql);
  std::string text(const std::string& sql);

  // Days since 1970, as the cache counts "seen".
  static std::int64_t today();

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace mp3tohtml::testing
