#pragma once

#include <optional>
#include <string>

namespace mp3tohtml {

// What the audio stream itself and its tags tell, read by a full decoder of the container.
// Caches keep these between runs: a change to what is read raises kFactsRevision in
// src/platform/taglib/taglib_audio_reader.cpp, or pages keep showing facts read the old way.
struct AudioFacts {
  int bitrateKbps = 0;   // average for VBR; 0 when unknown
  int sampleRateHz = 0;  // 0 when unknown
  std::optional<int> durationSeconds;
  bool hasTextTag = false;  // some tag (ID3v2 or other) carries text fields but the genre
  // UTF-8 texts of the richest tag, blanks at the ends trimmed.
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string comment;
  std::string genre;  // a numbered ID3 genre as its name
};

}  // namespace mp3tohtml
