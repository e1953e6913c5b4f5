/*
 * Fills a tag from two sources, choosing field by field between the stream's text and the ID3v1
 * text. Each chosen text then goes through one cleaning pass that decodes, replaces, drops, cuts
 * and trims.
 */
#include "metadata/unicode_tag.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/id3v1_texts.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

constexpr std::size_t kTextWidth = 30;
constexpr std::size_t kYearWidth = 4;

constexpr bool spacesWords(char32_t c) {
  return (c >= U'\t' && c <= U'\r') || c == 0x85 || isLineOrParagraphSeparator(c);
}

// The cut comes before the trim, so leading blanks use up width: 30 blanks before a title leave an
// empty field.
std::string shownField(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size() && characters < width;) {
    const Utf8Step step = decodeUtf8At(text, pos);
    pos += step.length;
    if (!step.valid || isBidiControl(step.value)) {
      appendUtf8(out, U'\uFFFD');
    } else if (spacesWords(step.value)) {
      // Tested before the control check, which would otherwise drop tabs and line breaks and join
      // the words around them.
      out.push_back(' ');
    } else if (isControlCharacter(step.value)) {
      // Skips the count below, so a dropped control takes none of the width.
      continue;
    } else {
      appendUtf8(out, step.value);
    }
    ++characters;
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For "  Hi ", first is 2 and the last non-blank 3, so 3 + 1 - 2 = 2 bytes are kept.
  return out.substr(first, out.find_last_not_of(' ') + 1 - first);
}

}  // namespace

Id3v1Tag unicodeTag(std::span<const std::uint8_t> tail, const AudioFacts* audio) {
  Id3v1Tag tag;
  Id3v1Texts texts;
  if (std::optional<Id3v1Texts> read = readId3v1Texts(tail)) {
    texts = std::move(*read);
    tag.hasTag = true;
    tag.tagId = "TAG";
  }
  // The view points into audio or texts, so both must outlive its use.
  const auto pick = [&](const std::string Id3v1Texts::*v1, const std::string AudioFacts::*stream) {
    return audio != nullptr && !(audio->*stream).empty() ? std::string_view(audio->*stream) : texts.*v1;
  };
  if (audio != nullptr && audio->hasTextTag) tag.hasTag = true;
  tag.songTitle = shownField(pick(&Id3v1Texts::title, &AudioFacts::title), kTextWidth);
  tag.artist = shownField(pick(&Id3v1Texts::artist, &AudioFacts::artist), kTextWidth);
  tag.album = shownField(pick(&Id3v1Texts::album, &AudioFacts::album), kTextWidth);
  tag.year = shownField(pick(&Id3v1Texts::year, &AudioFacts::year), kYearWidth);
  tag.comment = shownField(pick(&Id3v1Texts::comment, &AudioFacts::comment), kTextWidth);
  return tag;
}

}  // namespace mp3tohtml
