#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "metadata/id3v1_tag.h"

namespace mp3tohtml {

class FileSystem;

// Reads the last 128 bytes of the file at path. Failures are absorbed: the tag holds what the
// reading got (see decodeId3v1Tag).
Id3v1Tag readId3v1Tag(FileSystem& files, std::string_view path);

// The same reading on bytes already read: length is the file's length, tail the bytes read from
// offset length-128 on (fewer than 128 when the read came up short).
Id3v1Tag decodeId3v1Tag(std::uint64_t length, std::span<const std::uint8_t> tail);

}  // namespace mp3tohtml
