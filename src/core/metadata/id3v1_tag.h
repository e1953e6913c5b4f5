#pragma once

#include <string>

namespace mp3tohtml {

// The fixed-width, space-padded texts of an ID3v1 tag (UTF-8, decoded from Windows-1252).
struct Id3v1Tag {
  bool hasTag = false;
  std::string tagId;      // 3
  std::string songTitle;  // 30
  std::string artist;     // 30
  std::string album;      // 30
  std::string year;       // 4
  std::string comment;    // 30
};

}  // namespace mp3tohtml
