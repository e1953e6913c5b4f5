#pragma once

#include <optional>
#include <string>

#include <taglib/tbytevector.h>

namespace mp3tohtml {

// The ID3v2 tag at the start of a file, as TagLib is to read it.
struct LeadingTag {
  TagLib::ByteVector bytes;          // the file's own tag, or one rebuilt without its large frames; empty without a tag
  unsigned long endInFile = 0;       // where the file's tag ends and its stream starts
  unsigned version = 0;              // the tag's major version (2, 3, 4); 0 without a tag
  std::optional<std::string> genre;  // as plainTag() reads it, when the tag has a TCON frame
};

// The leading tag of the file open on fd, read in one piece up to taglib_limits::kTagBytes, as
// plainTag() makes it. A larger tag (most often one with a large cover picture) is rebuilt from
// its frames up to kLargestParsedFrame, passing over the larger ones on disk, so the stream
// behind it is still read. Nothing when even that is beyond the limits: more than kMostFrames frames, or more than
// kTagBytes of frames left.
std::optional<LeadingTag> readLeadingTag(int fd);

}  // namespace mp3tohtml
