#include "platform/taglib/leading_tag.h"

#include <algorithm>
#include <vector>

#include "platform/taglib/id3_bytes.h"
#include "platform/taglib/plain_tag.h"
#include "platform/taglib/positioned_read.h"
#include "platform/taglib/read_limits.h"

namespace mp3tohtml {

namespace {

using namespace taglib_limits;
using namespace id3_bytes;

// Upper-case letters and digits; the padding's zeros and the end of the tag are none.
bool isFrameId(const TagLib::ByteVector& bytes, unsigned length) {
  if (bytes.size() < length) return false;
  for (unsigned i = 0; i < length; ++i) {
    const char c = bytes[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A frame's place in the file: its header and data.
struct FramePlace {
  unsigned long at;
  unsigned size;
};

// The frames of a tag too large to hold, walked from their headers on disk.
class FrameWalk {
 public:
  FrameWalk(int fd, unsigned version, unsigned long end)
      : fd_(fd), version_(version), end_(end), headerSize_(version == 2 ? 6 : 10), idLength_(version == 2 ? 3 : 4) {}

  // The places of the frames up to kLargestParsedFrame from `start` on; nothing when they are
  // too many, or too large together to be held.
  std::optional<std::vector<FramePlace>> keptFrames(unsigned long start) const {
    std::vector<FramePlace> kept;
    unsigned long keptSize = 0;
    unsigned frames = 0;
    for (unsigned long at = start; at + headerSize_ <= end_;) {
      const TagLib::ByteVector header = readAt(fd_, at, headerSize_);
      if (header.size() < headerSize_ || header[0] == '\0') break;  // the file's end, or the padding
      const unsigned long size = frameSize(header, at);
      const unsigned long next = at + headerSize_ + size;
      if (next > end_) break;
      if (++frames > kMostFrames) return std::nullopt;
      // A frame of no size or of a name that is none is passed over, as the tag's reading does.
      if (size > 0 && size <= kLargestParsedFrame && isFrameId(header, idLength_)) {
        keptSize += headerSize_ + size;
        if (keptSize > kTagBytes - kHeaderSize - kPadding) return std::nullopt;
        kept.push_back({at, static_cast<unsigned>(headerSize_ + size)});
      }
      at = next;
    }
    return kept;
  }

 private:
  unsigned long frameSize(const TagLib::ByteVector& header, unsigned long at) const {
    if (version_ == 2) return bigEndian(header, 3, 3);
    const unsigned long plain = bigEndian(header, 4, 4);
    if (version_ == 3) return plain;
    // ID3v2.4 sizes are syncsafe, but some writers (iTunes) put plain integers there: a size
    // that is no syncsafe integer, or one that lands off the next frame where the plain one
    // lands on it.
    if ((plain & 0x80808080ul) != 0) return plain;
    const unsigned long safe = syncsafe(header, 4);
    if (safe > 127 && !startsFrame(at + kHeaderSize + safe) && startsFrame(at + kHeaderSize + plain)) return plain;
    return safe;
  }

  bool startsFrame(unsigned long at) const {
    return at + idLength_ <= end_ && isFrameId(readAt(fd_, at, idLength_), idLength_);
  }

  int fd_;
  unsigned version_;
  unsigned long end_;
  unsigned headerSize_;
  unsigned idLength_;
};

// The header with the size of the frames kept and without the footer or the extended header,
// which are not kept; then the frames, read once into place, and the padding.
std::optional<TagLib::ByteVector> rebuiltTag(int fd, const TagLib::ByteVector& header) {
  const unsigned long end = kHeaderSize + syncsafe(header, 6);  // of the frames: no footer
  const unsigned version = static_cast<unsigned char>(header[3]);
  const unsigned char flags = static_cast<unsigned char>(header[5]);
  std::vector<FramePlace> frames;
  // A whole tag unsynchronised before ID3v2.4 gives its frames' sizes only once decoded: such a
  // tag, and an unknown version, keep no frames. Version 2 has no extended header; its flag
  // marks a compression nobody defined.
  const bool walkable = (version == 4) || (version == 3 && !(flags & kUnsynchronised)) ||
                        (version == 2 && !(flags & (kUnsynchronised | kExtendedHeader)));
  if (walkable) {
    unsigned long start = kHeaderSize;
    if (version >= 3 && (flags & kExtendedHeader)) {
      const TagLib::ByteVector size = readAt(fd, kHeaderSize, 4);
      if (size.size() < 4) return std::nullopt;
      // Its size counts itself in ID3v2.4, not in ID3v2.3.
      start += version == 4 ? syncsafe(size, 0) : bigEndian(size, 0, 4) + 4;
    }
    std::optional<std::vector<FramePlace>> kept = FrameWalk(fd, version, end).keptFrames(start);
    if (!kept) return std::nullopt;
    frames = std::move(*kept);
  }
  unsigned bodySize = kPadding;
  for (const FramePlace& frame : frames) bodySize += frame.size;
  TagLib::ByteVector tag(kHeaderSize + bodySize, '\0');
  std::copy(header.begin(), header.begin() + 5, tag.begin());
  // Frame by frame unsynchronisation in ID3v2.4: the frames kept still need it.
  tag[5] = static_cast<char>(version == 4 ? flags & kUnsynchronised : 0);
  for (unsigned i = 0; i < 4; ++i) tag[kHeaderSize - 1 - i] = static_cast<char>((bodySize >> (7 * i)) & 0x7F);
  unsigned filled = kHeaderSize;
  for (const FramePlace& frame : frames) {
    // A file that shrank meanwhile leaves zeros, at which a parser stops.
    if (readInto(fd, frame.at, tag.data() + filled, frame.size) != frame.size) break;
    filled += frame.size;
  }
  return tag;
}

}  // namespace

std::optional<LeadingTag> readLeadingTag(int fd) {
  const TagLib::ByteVector header = readAt(fd, 0, kHeaderSize);
  if (header.size() < kHeaderSize || !header.startsWith("ID3")) return LeadingTag{};
  LeadingTag tag;
  tag.version = static_cast<unsigned char>(header[3]);
  tag.endInFile = kHeaderSize + syncsafe(header, 6) + ((header[5] & kFooter) ? kHeaderSize : 0);
  TagLib::ByteVector bytes;
  if (tag.endInFile <= kTagBytes) {
    bytes = readAt(fd, 0, tag.endInFile);
  } else {
    std::optional<TagLib::ByteVector> rebuilt = rebuiltTag(fd, header);
    if (!rebuilt) return std::nullopt;
    bytes = std::move(*rebuilt);
  }
  PlainTag plain = plainTag(bytes);
  if (plain.tooManyFrames) return std::nullopt;
  tag.bytes = std::move(plain.bytes);
  tag.genre = std::move(plain.genre);
  return tag;
}

}  // namespace mp3tohtml
