/*
 * Joins two sources behind one position: offsets below the tag's size come from memory, later ones
 * from positioned reads of the descriptor. Only the latter spend the allowance, and seeking back
 * refunds nothing. Each read moves the position by the bytes it got.
 */
#include "platform/taglib/bounded_stream.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include "platform/taglib/positioned_read.h"
#include "platform/taglib/read_limits.h"

namespace mp3tohtml {

using namespace taglib_limits;

BoundedStream::BoundedStream(int fd, LeadingTag tag)
    : fd_(fd), tag_(std::move(tag.bytes)), streamStart_(tag.endInFile), left_(kReadAllowance) {
  struct stat st {};
  const unsigned long size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<unsigned long>(st.st_size) : 0;
  // A 100-byte tag with streamStart_ 5000 in a 9000-byte file makes 4100; a failed fstat leaves
  // the tag's size alone.
  length_ = static_cast<long>(tag_.size() + (size > streamStart_ ? size - streamStart_ : 0));
}

TagLib::ByteVector BoundedStream::readBlock(unsigned long length) {
  const unsigned long tagSize = tag_.size();
  const auto at = static_cast<unsigned long>(position_);
  if (at >= tagSize) return fromFile(length);
  const unsigned long fromTag = std::min(length, tagSize - at);
  position_ += static_cast<long>(fromTag);
  TagLib::ByteVector block = tag_.mid(static_cast<unsigned>(at), static_cast<unsigned>(fromTag));
  // The position now stands at the tag's end; were it lower, fromFile's subtraction would wrap.
  if (fromTag < length) block.append(fromFile(length - fromTag));
  return block;
}

TagLib::ByteVector BoundedStream::fromFile(unsigned long length) {
  length = std::min({length, kLargestBlock, left_});
  if (length == 0) return {};
  // Charged as asked, even when the file gives less.
  left_ -= length;
  const unsigned long offset = streamStart_ + (static_cast<unsigned long>(position_) - tag_.size());
  TagLib::ByteVector block = readAt(fd_, offset, length);
  position_ += static_cast<long>(block.size());
  return block;
}

void BoundedStream::seek(long offset, Position p) {
  const long base = p == Beginning ? 0 : p == Current ? position_ : length_;
  if (base + offset >= 0) position_ = base + offset;
}

}  // namespace mp3tohtml
