#include "metadata/audio_facts_tag.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "metadata/id3v1_fields.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

constexpr std::size_t kTextWidth = 30;
constexpr std::size_t kYearWidth = 4;

// ASCII as the ID3v1 cleaning keeps it (the space and the codes 33 to 125 but the double quote);
// beyond ASCII, what a line of text may hold.
bool kept(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 33 && cp <= 125 && cp != '"');
  return cp >= 0xA0 && !isLineOrParagraphSeparator(cp);
}

std::string cleanText(std::string_view text, std::size_t width) {
  std::string cleaned;
  std::size_t characters = 0;
  std::size_t pos = 0;
  // Cut to the width after cleaning, as an ID3v1 field is: a hostile tag's megabyte of text
  // never reaches the page.
  while (pos < text.size() && characters < width) {
    const Utf8Step step = decodeUtf8At(text, pos);
    if (step.valid && step.value == '*') {
      cleaned.push_back(' ');
      ++characters;
    } else if (step.valid && kept(step.value)) {
      cleaned.append(text, pos, step.length);
      ++characters;
    }
    pos += step.length;
  }
  if (characters < width) cleaned.append(width - characters, ' ');
  if (failsValidity(cleaned)) return blankField(width);
  return cleaned;
}

}  // namespace

Id3v1Tag tagFromAudioFacts(const AudioFacts& facts) {
  Id3v1Tag tag;
  tag.hasTag = facts.hasTextTag;
  tag.songTitle = cleanText(facts.title, kTextWidth);
  tag.artist = cleanText(facts.artist, kTextWidth);
  tag.album = cleanText(facts.album, kTextWidth);
  tag.year = cleanText(facts.year, kYearWidth);
  tag.comment = cleanText(facts.comment, kTextWidth);
  return tag;
}

}  // namespace mp3tohtml
