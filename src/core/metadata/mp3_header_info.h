#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// Decoded from a file's first four bytes; both texts are empty until a file has been decoded.
struct Mp3HeaderInfo {
  std::string frequency;  // "44100", "32000" or "48000"
  std::string bitrate;    // kbit/s as decimal digits; "0" for the free and the bad code
};

// A bitrate shown as such on the page and in the panel: not the free or bad code, not the 48
// that an ID3v2 start decodes as, and not the empty text of nothing decoded yet.
inline bool isStandardBitrate(std::string_view bitrate) {
  return !bitrate.empty() && bitrate != "0" && bitrate != "48";
}

}  // namespace mp3tohtml
