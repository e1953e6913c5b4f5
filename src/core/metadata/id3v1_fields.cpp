#include "metadata/id3v1_fields.h"

#include <optional>

#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// The first position (from 1) of the space test at which a field is rejected.
constexpr std::size_t kLateSpacePosition = 26;

}  // namespace

std::string blankField(std::size_t width) { return std::string(width, ' '); }

std::string cleanField(std::string_view field, std::size_t width) {
  std::string cleaned;
  cleaned.reserve(width);
  // Byte by byte is enough: every byte of a multi-byte UTF-8 character is 0x80 or above and
  // dropped, just as the character it belongs to (code 126 and above) is.
  for (const char c : field) {
    const auto code = static_cast<unsigned char>(c);
    if (code == ' ') {
      cleaned.push_back(' ');
    } else if (code >= 33 && code <= 125) {
      if (c == '*') {
        cleaned.push_back(' ');
      } else if (c != '"') {
        cleaned.push_back(c);
      }
    }
  }
  cleaned.resize(width, ' ');  // all ASCII now, so bytes are characters
  return cleaned;
}

bool failsValidity(std::string_view field) {
  if (field.find('"') != std::string_view::npos) return true;
  if (const std::optional<std::size_t> space = firstSpacePosition(field); space && *space >= kLateSpacePosition) {
    return true;
  }
  return field.find('\'') != std::string_view::npos;
}

}  // namespace mp3tohtml
