#pragma once

#include "metadata/audio_facts.h"
#include "metadata/id3v1_tag.h"

namespace mp3tohtml {

// The text fields read from the stream's richest tag in the shape of an ID3v1 tag's, so that the
// pop-up and the details panel treat them by the same rules: each field cleaned as an ID3v1
// field is, cut or padded with spaces to its width, and made blank by the same validity tests.
// These texts are Unicode and not bytes, so characters beyond ASCII stay (but for C1 controls and
// the line and paragraph separators) and the width counts characters. hasTag is
// facts.hasTextTag; tagId is empty.
Id3v1Tag tagFromAudioFacts(const AudioFacts& facts);

}  // namespace mp3tohtml
