#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes (or replaces) a file of the directory and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;
  std::string write(std::string_view name, const std::vector<std::uint8_t>& bytes) const;
  std::string mkdir(std::string_view name) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);

}  // namespace mp3tohtml::testing
