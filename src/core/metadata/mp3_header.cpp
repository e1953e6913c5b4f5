#include "metadata/mp3_header.h"

#include <cstddef>

namespace mp3tohtml {

namespace {

// The header's bits are taken least significant bit first within each byte, so character
// position p (1-based) of that 32-character text is bit (p-1) mod 8 of byte (p-1) div 8.
bool bitAt(const std::array<std::uint8_t, 4>& bytes, int position) {
  const int index = position - 1;
  return ((bytes[static_cast<std::size_t>(index / 8)] >> (index % 8)) & 1U) != 0;
}

// A run of `count` characters from `first` on, read with its first character most significant:
// the bit-reversal of the field as the standard header holds it.
unsigned fieldNumber(const std::array<std::uint8_t, 4>& bytes, int first, int count) {
  unsigned number = 0;
  for (int position = first; position < first + count; ++position) {
    number = (number << 1) | (bitAt(bytes, position) ? 1U : 0U);
  }
  return number;
}

}  // namespace

Mp3Header decodeMp3Header(const std::array<std::uint8_t, 4>& firstBytes) {
  // Indexed by the reversed numbers; read with the standard bit order these are the MPEG-1
  // sampling frequencies (44100, 48000, 32000) and the MPEG-1 Layer III bitrates. Number 3
  // (reserved) has no entry.
  static constexpr std::array<int, 3> kFrequencies = {44100, 32000, 48000};
  static constexpr std::array<int, 16> kBitrates = {0,  112, 56, 224, 40, 160, 80, 320,
                                                    32, 128, 64, 256, 48, 192, 96, 0};  // 0 and 15: free and bad

  Mp3Header header;
  // Characters 19-20: byte 3 bits 2, 3 (xxxx11xx).
  const unsigned frequency = fieldNumber(firstBytes, 19, 2);
  if (frequency < kFrequencies.size()) header.frequencyHz = kFrequencies[frequency];
  // Characters 21-24: byte 3 bits 4, 5, 6, 7 (1111xxxx).
  header.bitrateKbps = kBitrates[fieldNumber(firstBytes, 21, 4)];
  return header;
}

}  // namespace mp3tohtml
