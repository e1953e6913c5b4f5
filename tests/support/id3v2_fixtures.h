#pragma once

// ID3v2 tags built byte by byte in each version's layout, for the tests of the stream reader.

#include <cstdint>
#include <string>
#include <string_view>

namespace mp3tohtml::testing {

inline std::string syncsafe(std::uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}

inline std::string bigEndian(std::uint32_t n, int bytes) {
  std::string out;
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  return out;
}

// One frame as ID3v2.`version` lays it out: three-letter names and three-byte sizes in 2.2,
// plain sizes in 2.3, syncsafe ones in 2.4 (or plain ones, as iTunes writes them, with
// `plainSize`). formatFlags is the second flag byte (2.3 and 2.4).
inline std::string id3Frame(int version, std::string_view id, std::string_view data, char formatFlags = 0,
                            bool plainSize = false) {
  const auto size = static_cast<std::uint32_t>(data.size());
  if (version == 2) return std::string(id) + bigEndian(size, 3) + std::string(data);
  const std::string sizeBytes = version == 3 || plainSize ? bigEndian(size, 4) : syncsafe(size);
  return std::string(id) + sizeBytes + '\0' + formatFlags + std::string(data);
}

// A text frame's data: Latin-1 (every version has it), or UTF-8 (2.4 only).
inline std::string latin1Text(std::string_view text) { return '\0' + std::string(text); }
inline std::string utf8Text(std::string_view text) { return '\x03' + std::string(text); }

// A tag: its header with `flags` and the size of `body`, then the body (frames, padding).
inline std::string id3Tag(int version, char flags, std::string_view body) {
  return std::string("ID3") + static_cast<char>(version) + '\0' + flags +
         syncsafe(static_cast<std::uint32_t>(body.size())) + std::string(body);
}

}  // namespace mp3tohtml::testing
