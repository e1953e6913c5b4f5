#pragma once

#include <taglib/tbytevector.h>

namespace mp3tohtml::id3_bytes {

// The ID3v2 tag header, and a frame's in ID3v2.3 and later.
inline constexpr unsigned kHeaderSize = 10;
// Zeros after the frames of a tag this program writes: what a parser takes for the padding,
// where it stops.
inline constexpr unsigned kPadding = 16;

// Flags of the tag header.
inline constexpr unsigned char kUnsynchronised = 0x80;
inline constexpr unsigned char kExtendedHeader = 0x40;
inline constexpr unsigned char kFooter = 0x10;

// Four bytes of seven bits each, the high one first.
inline unsigned long syncsafe(const TagLib::ByteVector& bytes, unsigned at) {
  unsigned long n = 0;
  for (unsigned i = at; i < at + 4; ++i) n = (n << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7Fu);
  return n;
}

inline unsigned long bigEndian(const TagLib::ByteVector& bytes, unsigned at, unsigned count = 4) {
  unsigned long n = 0;
  for (unsigned i = at; i < at + count; ++i) n = (n << 8) | static_cast<unsigned char>(bytes[i]);
  return n;
}

}  // namespace mp3tohtml::id3_bytes
