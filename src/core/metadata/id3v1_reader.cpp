#include "metadata/id3v1_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "metadata/id3v1_fields.h"
#include "text/codepage_1252.h"

namespace mp3tohtml {

namespace {

constexpr std::size_t kTagSize = 128;
constexpr std::size_t kTagIdWidth = 3;

struct TagField {
  std::string Id3v1Tag::*text;
  std::size_t width;
};

// The five texts after "TAG", in file order; the genre byte that ends the tag is not read.
constexpr std::array<TagField, 5> kFields = {{
    {&Id3v1Tag::songTitle, 30},
    {&Id3v1Tag::artist, 30},
    {&Id3v1Tag::album, 30},
    {&Id3v1Tag::year, 4},
    {&Id3v1Tag::comment, 30},
}};

Id3v1Tag blankTag() {
  Id3v1Tag tag;
  tag.tagId = blankField(kTagIdWidth);
  for (const TagField& field : kFields) tag.*field.text = blankField(field.width);
  return tag;
}

// Consecutive field reads over the bytes that came back; one that would run past them fails.
class FieldWalk {
 public:
  explicit FieldWalk(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::string> next(std::size_t width) {
    if (bytes_.size() - offset_ < width) return std::nullopt;  // a short read is a failed read
    std::string text = decodeWindows1252(bytes_.subspan(offset_, width));
    offset_ += width;
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

// A whole tag, every field cleaned straight from its bytes: the cleaning keeps only codes 32 to
// 125, which the code page leaves as they are, so decoding first would change nothing. One string
// a field, where the general path below makes three (the walk decodes a tag for every row).
std::optional<Id3v1Tag> wholeTag(std::uint64_t length, std::span<const std::uint8_t> tail) {
  if (length < kTagSize || tail.size() < kTagSize) return std::nullopt;
  if (tail[0] != 'T' || tail[1] != 'A' || tail[2] != 'G') return std::nullopt;
  Id3v1Tag tag;
  tag.hasTag = true;
  tag.tagId = "TAG";
  std::size_t offset = kTagIdWidth;
  for (const TagField& field : kFields) {
    const auto* bytes = reinterpret_cast<const char*>(tail.data() + offset);
    tag.*field.text = cleanField(std::string_view(bytes, field.width), field.width);
    offset += field.width;
  }
  return tag;
}

// The tag as far as the reading gets; a failure leaves the fields read so far uncleaned.
Id3v1Tag readFields(std::uint64_t length, std::span<const std::uint8_t> tail) {
  if (std::optional<Id3v1Tag> whole = wholeTag(length, tail)) return std::move(*whole);
  Id3v1Tag tag = blankTag();
  if (length < kTagSize) return tag;  // the read position length-127 would be 0 or less
  FieldWalk walk(tail.first(std::min(tail.size(), kTagSize)));
  std::optional<std::string> tagId = walk.next(kTagIdWidth);
  if (!tagId) return tag;
  tag.tagId = std::move(*tagId);
  if (tag.tagId != "TAG") return tag;  // case counts; the five fields stay blank
  tag.hasTag = true;
  for (const TagField& field : kFields) {
    std::optional<std::string> text = walk.next(field.width);
    if (!text) return tag;
    tag.*field.text = std::move(*text);
  }
  for (const TagField& field : kFields) tag.*field.text = cleanField(tag.*field.text, field.width);
  return tag;
}

}  // namespace

Id3v1Tag decodeId3v1Tag(std::uint64_t length, std::span<const std::uint8_t> tail) {
  Id3v1Tag tag = readFields(length, tail);
  // The validity tests run on every path, the failed ones too.
  for (const TagField& field : kFields) {
    if (failsValidity(tag.*field.text)) tag.*field.text = blankField(field.width);
  }
  return tag;
}

}  // namespace mp3tohtml
