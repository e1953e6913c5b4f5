#include "platform/taglib/bounded_frame_factory.h"

#include "platform/taglib/read_limits.h"

namespace mp3tohtml {

namespace {

using namespace taglib_limits;

constexpr unsigned kNoField = 0;
constexpr unsigned kComment = 1;

// The text fields the facts read (ID3v2.4 names: TagLib has renamed older frames by now), each
// from its first frame only; the comment from the first of several with no description.
unsigned fieldOf(const TagLib::ByteVector& id) {
  if (id == "COMM") return kComment;
  if (id == "TIT2") return 2;
  if (id == "TPE1") return 4;
  if (id == "TALB") return 8;
  if (id == "TDRC") return 16;
  if (id == "TCON") return 32;
  return kNoField;
}

}  // namespace

bool BoundedFrameFactory::updateFrame(FrameHeader header) const {
  // TagLib asks twice about an ID3v2.2 frame that iTunes wrote into an ID3v2.3 tag, first in
  // the older version to rename it: that first time is not a frame of its own.
  if (header->version() < tagVersion_) return FrameFactory::updateFrame(header);
  if (++frames_ > kMostFrames) {
    tooMany_ = true;
    header->setFrameSize(0);  // a frame of no size ends the tag's parse
    return false;
  }
  if (header->version() >= 3 && header->compression()) {
    // A compressed frame of a few kilobytes may unpack to gigabytes. The header as rendered
    // carries no flags, so the bytes are not inflated either.
    header->setData(header->render(), header->version());
    return false;
  }
  if (!FrameFactory::updateFrame(header)) return false;
  const unsigned field = fieldOf(header->frameID());
  if (field == kNoField) return false;  // stays bytes: no field of the facts comes from it
  const unsigned size = header->frameSize();
  if (field == kComment) {
    if (size > kLargestParsedFrame) return false;
  } else {
    const bool first = (fieldsSeen_ & field) == 0;
    fieldsSeen_ |= field;
    if (!first || size > kLargestTextFrame) return false;
  }
  if (size > kParsedBytes - parsedBytes_) return false;
  parsedBytes_ += size;
  return true;
}

}  // namespace mp3tohtml
