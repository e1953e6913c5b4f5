/*
 * Turns one file's facts into the two lines of its table row. build() first fills the size text
 * and the escaped name, which the later steps reuse: the name for the marker test and the address,
 * the size for the pop-up and the last cell. The link line then grows strictly left to right
 * through appendPopupAttributes and appendEnding. The result is a reference to the builder's own
 * row, so the next build() overwrites it.
 */
#include "generator/layout/file_row.h"

#include <array>
#include <optional>
#include <utility>

#include "generator/html_text.h"
#include "generator/link_address.h"
#include "generator/size_text.h"
#include "metadata/id3v1_tag.h"
#include "metadata/mp3_header.h"
#include "options/page_options.h"
#include "text/ascii_case.h"
#include "text/decimal.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// A tag field shows in the pop-up when its first blank stands before position 25, or it has none;
// the tag's own reading blanks it from position 26 on.
bool passes(std::string_view field) {
  const std::optional<std::size_t> blank = firstSpacePosition(field);
  return !blank || *blank < 25;
}

std::string_view trimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  // A text of blanks alone gives an empty view.
  return last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

// The pop-up's attributes around the box's text: pop() when the pointer enters the link, kill()
// when it leaves.
constexpr std::string_view kPopupOpening = R"(onMouseOver="pop(3,')";
// Ends with the ">" of the link's start tag, which is why build() adds its own only when there is
// no pop-up.
constexpr std::string_view kPopupClosing = R"(bytes</B></FONT>');" onMouseOut = "kill();">)";

struct PopupField {
  std::string_view opening;
  std::string Id3v1Tag::*text;
};

// Only the Title piece opens the font element that the last piece closes. The comment follows
// them with its trailing blanks trimmed.
constexpr std::array<PopupField, 4> kPopupFields{{
    {"<font size=2>Title: ", &Id3v1Tag::songTitle},
    {"</TD></TR><TR><TD>Artist: ", &Id3v1Tag::artist},
    {"</TD></TR><TR><TD>Album: ", &Id3v1Tag::album},
    {"</TD></TR><TR><TD>Date: ", &Id3v1Tag::year},
}};

}  // namespace

// Three ASCII bytes at the end are the last three characters, whatever comes before them.
bool isMp3Name(std::string_view name) {
  // Without this check the subtraction below would wrap around for short names and substr would
  // throw.
  if (name.size() < 3) return false;
  const std::string_view tail = name.substr(name.size() - 3);
  return asciiLower(tail[0]) == 'm' && asciiLower(tail[1]) == 'p' && tail[2] == '3';
}

bool hasMp3Extension(std::string_view name) {
  // "song.mp3" passes, while "songmp3" satisfies only isMp3Name.
  return name.size() >= 4 && name[name.size() - 4] == '.' && isMp3Name(name);
}

const FileRow& FileRowBuilder::build(std::string_view name, std::uint64_t rowNumber, const RowFacts& facts,
                                     const PageOptions& options) {
  size_.clear();
  appendSizeText(size_, facts.length, options.commas);
  escapedName_.clear();
  appendLinkSegment(escapedName_, name, standardLinks_);

  std::string& link = row_.linkLine;
  link.clear();
  // The test sees the escaped name without the address prefix, and the marker lands in front of
  // the link, as markup taken unchanged from the options.
  if (compareMarks(escapedName_, options).matched) {
    if (options.markerColour == MarkerColour::red) {
      link += "<font color=red>";
      link += options.marker;
      link += "</font>";
    } else {
      link += options.marker;
    }
  }
  link += "<a class=\"three\" HREF=\"";
  link += addressPrefix_;
  link += escapedName_;
  link += '"';
  if (options.javascript && options.id3Popup) {
    appendPopupAttributes(facts);
  } else {
    link += '>';
  }
  appendLinkText(link, name);
  appendEnding(name, facts, options);

  std::string& number = row_.numberLine;
  number.assign("<TR><TD ALIGN=LEFT>");
  // Recorded before the digits go in, here 19. The classic layout builds with row number 0 and
  // cuts out exactly one character at this place to insert the real number later.
  row_.numberAt = number.size();
  appendDecimal(number, rowNumber);
  number += "</TD><TD>";
  return row_;
}

void FileRowBuilder::setLinkAddress(std::string encodedPrefix, bool standard) {
  // The prefix is copied into each link as it stands, so it must arrive already encoded.
  addressPrefix_ = std::move(encodedPrefix);
  standardLinks_ = standard;
}

MarkComparison compareMarks(std::string_view escapedName, const PageOptions& options) {
  std::array<std::optional<std::string_view>, 3> tails;
  if (options.markLinks) {
    // For "song.mp3" these are "mp3", ".mp3" and "g.mp3", so an entry may be written with or
    // without its dot. With marking off they stay empty and nothing can match.
    tails = {lastCodePoints(escapedName, 3), lastCodePoints(escapedName, 4), lastCodePoints(escapedName, 5)};
  }
  const MarkedExtensions& list = options.markedExtensions;
  MarkComparison comparison;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (!list.entries[i].selected) continue;
    // Noted before the marking check, so the last selected entry is reported even with marking
    // off: with entries 0 and 2 selected and no match, the result is 2.
    comparison.compared = static_cast<int>(i);
    if (!options.markLinks) continue;
    const std::string_view text = list.entries[i].text;
    for (const auto& tail : tails) {
      // Compared byte for byte, so "MP3" does not match an entry "mp3".
      if (tail && *tail == text) {
        comparison.matched = true;
        return comparison;
      }
    }
  }
  return comparison;
}

int comparedExtension(std::string_view name, const PageOptions& options) {
  std::string escaped;
  // The escaping has to be the one given to setLinkAddress, or this answer could differ from the
  // row's own comparison.
  appendLinkSegment(escaped, name, linksAreStandard(options.advanced));
  return compareMarks(escaped, options).compared;
}

void FileRowBuilder::appendPopupAttributes(const RowFacts& facts) {
  std::string& link = row_.linkLine;
  if (facts.tag == nullptr || !facts.tag->hasTag) {
    link += kPopupOpening;
    link += "No additional information</TD></TR><TR><TD><HR>Filesize:<B>";
    link += size_;
    link += kPopupClosing;
    return;
  }
  const Id3v1Tag& tag = *facts.tag;
  link += kPopupOpening;
  for (const PopupField& field : kPopupFields) {
    const std::string& text = tag.*field.text;
    // A field that fails the blank test is left out together with its label.
    if (!facts.unicodeTag && !passes(text)) continue;
    link += field.opening;
    appendPopupText(link, text);
  }
  // The test runs on the untrimmed comment; trimming affects only what is shown.
  if (facts.unicodeTag || passes(tag.comment)) {
    link += "</TD></TR><TR><TD>Comment: ";
    appendPopupText(link, trimTrailingBlanks(tag.comment));
  }
  link += "</TD></TR><TR><TD><HR>Filesize: <B>";
  link += size_;
  link += kPopupClosing;
}

void FileRowBuilder::appendEnding(std::string_view name, const RowFacts& facts, const PageOptions& options) {
  std::string& link = row_.linkLine;
  // Other files get the plain ending even with bitrates on.
  if (options.bitrate && isMp3Name(name)) {
    // A header that could not be read for this file tells nothing about it.
    const bool known = facts.bitrateKbps && (facts.bitrateMeasured || isStandardBitrate(*facts.bitrateKbps));
    // A measured figure skips the standard-bitrate test, while a decoded one must pass it; an
    // absent one always ends up here.
    if (!known) {
      link += "</A> (<B>Non standard bitrate</B>)</TD><TD ALIGN=RIGHT>";
    } else {
      link += "</A> (<B>";
      appendDecimal(link, static_cast<std::uint64_t>(*facts.bitrateKbps));
      link += "bps</B>)</TD><TD ALIGN=RIGHT>";
    }
  } else {
    link += "</A> </TD><TD ALIGN=RIGHT>";
  }
  link += size_;
  link += "</TD></TR>";
}

}  // namespace mp3tohtml
