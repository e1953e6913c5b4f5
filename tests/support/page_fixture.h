#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mp3tohtml::testing {

class TempDir;

struct TagText {
  std::string_view title, artist, album, year, comment;
};

// The 128 bytes of an ID3v1 tag; each field NUL-padded as taggers write them, genre 12.
std::string id3v1Bytes(const TagText& tag);

// A file of `size` bytes that starts with `header` and, when a tag is given, ends with it.
std::string mp3Bytes(std::array<std::uint8_t, 4> header, std::size_t size, const TagText* tag);

// First bytes of a frame: MPEG-1 Layer III, 44.1 kHz, at 128 kbit/s and with the code that
// decodes as 48 (no real bitrate).
inline constexpr std::array<std::uint8_t, 4> kHeader128 = {0xFF, 0xFB, 0x90, 0x64};
inline constexpr std::array<std::uint8_t, 4> kHeader48 = {0xFF, 0xFB, 0x30, 0x00};

// The page fixture, listed as _partial.mp3 (300 bytes, tagged), Café Blues.mp3 (1234 bytes,
// 128 kbit/s, tag Cafe Blues / Quiet Trio / Late / 2001 / Slow), notes.htm (18 bytes),
// Odd Rate.MP3 (20000 bytes, bitrate code 48, no tag), readme.txt (6 bytes).
void writePageFixture(const TempDir& dir);

}  // namespace mp3tohtml::testing
