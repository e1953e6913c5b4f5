#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mp3tohtml {

// An ID3v1 tag's texts as they are written: Windows-1252 decoded to UTF-8 (the code page their
// writers used, as the classic reader has it), each field up to its first NUL, blanks at its end
// trimmed. Nothing of the classic pop-up's cleaning.
struct Id3v1Texts {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string comment;  // 28 bytes in an ID3v1.1 tag, whose track number follows a NUL
};

// tail: a file's last 128 bytes. Absent when they hold no tag.
std::optional<Id3v1Texts> readId3v1Texts(std::span<const std::uint8_t> tail);

}  // namespace mp3tohtml
