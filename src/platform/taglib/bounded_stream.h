#pragma once

#include <taglib/tiostream.h>

#include "platform/taglib/leading_tag.h"

namespace mp3tohtml {

// A read-only view of a file for TagLib: its leading tag from memory (handed over without a
// copy), then the rest of the file from the descriptor, read in blocks of at most
// taglib_limits::kLargestBlock and at most kReadAllowance in all, after which it reads as if the
// file ended there. A rebuilt tag's frames are fewer than the file's: the view's positions
// after it are shifted by the difference.
class BoundedStream final : public TagLib::IOStream {
 public:
  BoundedStream(int fd, LeadingTag tag);

  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p) override;
  long tell() const override { return position_; }
  long length() override { return length_; }
  void truncate(long) override {}

 private:
  TagLib::ByteVector fromFile(unsigned long length);

  int fd_;
  TagLib::ByteVector tag_;
  unsigned long streamStart_;  // the file's offset of the view's first byte after the tag
  long length_;
  long position_ = 0;
  unsigned long left_;
};

}  // namespace mp3tohtml
