#pragma once

#include <cstdint>
#include <span>

#include "metadata/id3v1_tag.h"

namespace mp3tohtml {

// The tag at the end of a file: length is the file's length, tail the bytes read from offset
// length-128 on (fewer than 128 when the read came up short). Failures are absorbed: the tag
// holds what the reading got.
Id3v1Tag decodeId3v1Tag(std::uint64_t length, std::span<const std::uint8_t> tail);

}  // namespace mp3tohtml
