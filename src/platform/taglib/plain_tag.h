#pragma once

#include <optional>
#include <string>
#include <vector>

#include <taglib/tbytevector.h>

namespace mp3tohtml {

// An ID3v2.3 or 2.4 tag as TagLib reads it without fault: no unsynchronisation, no extended
// header, no footer (TagLib drops the last frame of a tag with one), and only the frames the
// facts read: each text field once, as UTF-8 (a field in several frames as one list of their
// values), and every comment. Frames are walked as other readers
// walk them: a frame whose name is no frame ID (iTunes wrote "TST ") or whose size is 0 is passed
// over where TagLib would end the tag; group and data length bytes are taken off; an encrypted
// frame is dropped; a compressed one is inflated up to kInflatedBytes, else dropped; a text frame
// over kLargestTextFrame is cut to what the facts keep of it. In a tag of no TDRC the year is
// taken from TYER (ID3v2.4, where TagLib ignores it) or else from TDRL.
struct PlainTag {
  TagLib::ByteVector bytes;
  // The first TCON frame's genres, each code by its name, joined by " / "; absent without one.
  std::optional<std::string> genre;
  bool tooManyFrames = false;  // more than kMostFrames: the file is to be given up
};

// tag: a whole ID3v2 tag, header first. Other versions come back as they are.
PlainTag plainTag(const TagLib::ByteVector& tag);

// The genres of an ID3v2 TCON frame's values: "13" or "(13)" as "Pop", "(RX)" Remix, "(CR)" Cover,
// "((" a "(" of the text; a code followed by its refinement ("(40)Alt. Rock") as the refinement
// alone; each genre once, joined by " / ".
std::string genreText(const std::vector<std::string>& values);

}  // namespace mp3tohtml
