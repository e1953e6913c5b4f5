/*
 * Slices a 128-byte ID3v1 block by a table of fixed offsets, trimming each slice as raw bytes
 * before decoding it to UTF-8.
 */
#include "metadata/id3v1_texts.h"

#include <array>
#include <cstddef>

#include "text/codepage_1252.h"

namespace mp3tohtml {

namespace {

struct TextField {
  std::string Id3v1Texts::*text;
  std::size_t offset;
  std::size_t width;
};

// "TAG", then title, artist, album (30 bytes each), year (4) and comment (30).
constexpr std::array<TextField, 5> kTextFields = {{
    {&Id3v1Texts::title, 3, 30},
    {&Id3v1Texts::artist, 33, 30},
    {&Id3v1Texts::album, 63, 30},
    {&Id3v1Texts::year, 93, 4},
    {&Id3v1Texts::comment, 97, 30},
}};

std::string windows1252Field(std::span<const std::uint8_t> bytes) {
  // The NUL search comes first, so blanks before it go too: "AB", two spaces, NUL gives 4, then 2.
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  while (end > 0 && bytes[end - 1] == ' ') --end;
  return decodeWindows1252(bytes.first(end));
}

}  // namespace

std::optional<Id3v1Texts> readId3v1Texts(std::span<const std::uint8_t> tail) {
  // The size test guards the indexing and every slice below; the last ends at 97 + 30 = 127.
  if (tail.size() != 128 || tail[0] != 'T' || tail[1] != 'A' || tail[2] != 'G') return std::nullopt;
  Id3v1Texts texts;
  for (const TextField& field : kTextFields)
    texts.*field.text = windows1252Field(tail.subspan(field.offset, field.width));
  return texts;
}

}  // namespace mp3tohtml
