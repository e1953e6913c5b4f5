#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace mp3tohtml {

// What a file's first four bytes say, read the classic way (see decodeMp3Header).
struct Mp3Header {
  int bitrateKbps = 0;             // 0 for the free and the bad code
  std::optional<int> frequencyHz;  // absent for the reserved code
};

// The third byte's bitrate and frequency codes, bit-reversed and looked up in the MPEG-1
// Layer III tables whatever version and layer the header names; nothing else is looked at.
// Not the standard's reading, on purpose: the classic page's rule; tests/golden pins its bytes.
Mp3Header decodeMp3Header(const std::array<std::uint8_t, 4>& firstBytes);

// A bitrate shown as such on the page and in the panel: not the free or bad code, and not the
// 48 that an ID3v2 start decodes as.
constexpr bool isStandardBitrate(int kbps) { return kbps != 0 && kbps != 48; }

// What the program keeps of the headers it read, from file to file: a header overwrites the
// bitrate, and the frequency unless its code is the reserved one; a file that cannot be read
// changes nothing. Both are absent until a header gives them.
struct HeaderReadings {
  std::optional<int> bitrateKbps;
  std::optional<int> frequencyHz;

  void take(const Mp3Header& header) {
    bitrateKbps = header.bitrateKbps;
    if (header.frequencyHz) frequencyHz = header.frequencyHz;
  }
  // What reading more files left, as if those files had been read here.
  void take(const HeaderReadings& later) {
    if (later.bitrateKbps) bitrateKbps = later.bitrateKbps;
    if (later.frequencyHz) frequencyHz = later.frequencyHz;
  }
};

}  // namespace mp3tohtml
