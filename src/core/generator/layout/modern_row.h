#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// How a column's cells are set and sorted: the play buttons (not sorted), texts in the visitor's
// collation, numbers to the right and by their value.
enum class ColumnKind { play, text, number };

struct ModernCell;

// A column of the modern table. Its cells and its header carry the class "c-" + key, by which the
// style lays them out and the script sorts, filters and plays.
struct ModernColumn {
  std::string_view key;
  std::string_view heading;
  ColumnKind kind;
  int foldsBelow;             // the widest window, in CSS pixels, that leaves it out; 0: always shown
  void (*cell)(ModernCell&);  // writes the rest of a file row's opening tag and the cell's content
};

// The columns of the modern table, in order. The row header, linked to the file, is the name's.
std::span<const ModernColumn> modernColumns();
inline constexpr std::string_view kModernNameKey = "name";

// What each entry of the rows' data holds, in order: the link's address as the row writes it,
// the texts its cells show, the length in seconds, the bitrate in kbit/s, the size in bytes and
// as shown, the time modified in seconds since 1970 to the minute, and 1 when it has a play
// button; a value a cell leaves empty is null.
inline constexpr std::string_view kModernDataKeys =
    R"(["href","name","artist","title","album","year","genre","seconds","kbps","bytes","size","modified","play"])";

// Builds the modern table's rows into a buffer it keeps. Names and tags go into text and quoted
// attributes only; addresses are the prefix and the name percent-encoded as RFC 3986 has it.
class ModernRowBuilder {
 public:
  ModernRowBuilder(std::string addressPrefix, bool playButtons);

  const std::string& fileRow(std::string_view name, std::uint64_t number, const ModernRowFacts& facts);
  // Where the number starts in the last file row.
  std::size_t numberAt() const { return numberAt_; }
  // The same file's row as an entry of the rows' data (see kModernDataKeys), a JSON array.
  const std::string& dataRow(std::string_view name, const ModernRowFacts& facts);
  // A subdirectory's row, "name/" linked to address; only its name cell is filled.
  const std::string& directoryRow(std::string_view name, std::string_view address);

 private:
  std::string addressPrefix_;
  bool playButtons_;
  std::string row_;
  std::size_t numberAt_ = 0;
};

}  // namespace mp3tohtml
