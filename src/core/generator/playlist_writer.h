#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ports/page_file.h"

namespace mp3tohtml {

struct AudioFacts;

// The playlist "Play all" links to, beside the page. Servers send ".m3u" as a plain playlist
// type; ".m3u8" goes out as HLS, which players then do not read as a list of files.
inline constexpr std::string_view kPlaylistName = "index.m3u";
// The name earlier versions gave it: one of those that ends with the recognition line is ours.
inline constexpr std::string_view kEarlierPlaylistName = "index.m3u8";
// The last line of every playlist: the page's recognition line as a "#" comment, since players
// read a bare line as an entry.
inline constexpr std::string_view kPlaylistRecognitionEnding = "# <!-- mp3tohtml -->\n";

// Streams an M3U playlist to a PageFile: UTF-8, LF line ends, "#EXTM3U" first, then two lines
// an entry, its address relative to the playlist. Nothing a file name or a tag holds can split
// an entry or break the UTF-8. After the first failure every further call does nothing, as with
// the page.
class PlaylistWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit PlaylistWriter(PageFile& file);

  // "#EXTINF:D,TEXT", then the file name (of the playlist's own directory) as raw as players
  // read it both on disk and over HTTP: "%", "#", "?", backslash, controls, U+2028, U+2029,
  // bidirectional formatting characters and ill-formed bytes as %XX, the rest raw, after "./"
  // when the name starts with a blank or holds a colon; D is -1 when the length is not known.
  void entry(std::optional<int> seconds, std::string_view text, std::string_view name);
  // kPlaylistRecognitionEnding.
  void recognitionLine();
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
