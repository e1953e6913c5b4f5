#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ports/page_file.h"

namespace mp3tohtml {

struct AudioFacts;

// Streams an M3U8 playlist to a PageFile: UTF-8, LF line ends, "#EXTM3U" first, then two lines
// an entry. Nothing a file name or a tag holds can split an entry or break the UTF-8.
// After the first failure every further call does nothing, as with the page.
class PlaylistWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit PlaylistWriter(PageFile& file);

  // "#EXTINF:D,TEXT" and the address; D is -1 when the length is not known.
  void entry(std::optional<int> seconds, std::string_view text, std::string_view address);
  // A "#" comment line, which players pass over.
  void comment(std::string_view text);
  void flush();

  bool ok() const { return status_.ok; }
  const std::string& error() const { return status_.message; }

 private:
  void endLine();

  PageFile& file_;
  std::string buffer_;
  IoStatus status_;
};

// "Artist - Title" when the facts carry both, else the file name.
std::string_view playlistTitle(const AudioFacts* audio, std::string_view name, std::string& scratch);

}  // namespace mp3tohtml
