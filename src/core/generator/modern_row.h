#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mp3tohtml {

// What a row of the modern page shows of a file, all but the size and the date for MP3s only.
struct ModernRowFacts {
  std::uint64_t bytes = 0;
  std::int64_t modified = 0;  // seconds since 1970 UTC
  bool playable = false;      // an MP3: the row has a play button
  std::string_view artist;    // tag texts as read, UTF-8
  std::string_view title;
  std::string_view album;
  std::string_view year;
  std::string_view genre;
  std::optional<int> seconds;
  std::optional<int> bitrateKbps;
};

// The columns of the modern table, in order: play, number, name, artist, title, album, year,
// genre, length, bitrate, size, modified. The script sorts by what the cells hold: the number, the
// texts, the length as "m:ss", the bitrate's figure, the size's exact count in its title, the
// time's datetime.
inline constexpr int kModernColumns = 12;

// Builds the modern table's rows into a buffer it keeps. Names and tags go into text and quoted
// attributes only; addresses are the prefix and the name percent-encoded as RFC 3986 has it.
class ModernRowBuilder {
 public:
  ModernRowBuilder(std::string addressPrefix, bool playButtons);

  const std::string& fileRow(std::string_view name, std::uint64_t number, const ModernRowFacts& facts);
  // Where the number starts in the last file row.
  std::size_t numberAt() const { return numberAt_; }
  // A subdirectory's row, "name/" linked to address; only its name cell is filled.
  const std::string& directoryRow(std::string_view name, std::string_view address);

 private:
  void appendTextCell(std::string_view text);

  std::string addressPrefix_;
  bool playButtons_;
  std::string row_;
  std::size_t numberAt_ = 0;
};

}  // namespace mp3tohtml
