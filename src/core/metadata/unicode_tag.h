#pragma once

#include <cstdint>
#include <span>

#include "metadata/audio_facts.h"
#include "metadata/id3v1_tag.h"

namespace mp3tohtml {

// The pop-up's and the window's tag fields of a page in UTF-8 or with accurate details, where
// the classic field cleaning would drop every letter beyond ASCII ("Café" as "Caf") and blank a
// title with an apostrophe. Each field is the stream's tag's (audio: ID3v2 before APE before
// ID3v1, with accurate details) or else the ID3v1 tag's in tail, decoded as Windows-1252; its
// tabs and line breaks become blanks, its other controls are dropped, its bidirectional
// formatting characters and ill-formed bytes become U+FFFD, and it is cut to 30 code points
// (the year to 4), blanks at its end trimmed. No padding, no validity test. hasTag: the file has
// an ID3v1 tag or the stream's tag holds text.
Id3v1Tag unicodeTag(std::span<const std::uint8_t> tail, const AudioFacts* audio);

}  // namespace mp3tohtml
