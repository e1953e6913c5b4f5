#pragma once

#include <string>

namespace mp3tohtml {

// Decoded from a file's first four bytes; both texts are empty until a file has been decoded.
struct Mp3HeaderInfo {
  std::string frequency;  // "44100", "32000" or "48000"
  std::string bitrate;    // kbit/s as decimal digits; "0" for the free and the bad code
};

}  // namespace mp3tohtml
