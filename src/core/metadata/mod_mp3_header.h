#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "metadata/mp3_header_info.h"

namespace mp3tohtml {

class FileSystem;

// The header decoder: one object for the whole run of the program. Each call overwrites the
// fields it reaches; a field a call does not reach keeps the value of an earlier file.
class modMP3Header {
 public:
  explicit modMP3Header(FileSystem& files) : files_(files) {}

  // Decodes the first four bytes of the file; a file that cannot be opened changes nothing,
  // a shorter one decodes its missing bytes as zero bits.
  void readheader(std::string_view path);

  // The same decoding on bytes already read.
  void decode(const std::array<std::uint8_t, 4>& firstBytes);

  const Mp3HeaderInfo& info() const { return info_; }

 private:
  FileSystem& files_;
  Mp3HeaderInfo info_;
};

}  // namespace mp3tohtml
