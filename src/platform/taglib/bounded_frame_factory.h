#pragma once

#include <taglib/id3v2framefactory.h>

namespace mp3tohtml {

namespace detail {
template <typename Method>
struct ArgumentOf;
template <typename Class, typename Argument>
struct ArgumentOf<bool (Class::*)(Argument) const> {
  using type = Argument;
};
}  // namespace detail

// The frames of one tag as the facts need them: TagLib parses only the first title, artist,
// album, date and genre frames and the comments, within taglib_limits; every other frame stays bytes
// (no copy of them), and none is inflated (plainTag() has inflated, within its bound, those the
// facts read). Past kMostFrames frames it ends the tag there and the
// file is to be given up. One factory a file: it counts.
class BoundedFrameFactory final : public TagLib::ID3v2::FrameFactory {
  // A frame's header, whose class TagLib keeps out of reach by name.
  using FrameHeader = detail::ArgumentOf<decltype(&BoundedFrameFactory::updateFrame)>::type;

 public:
  // tagVersion: the major version of the tag read, 0 when not known.
  explicit BoundedFrameFactory(unsigned tagVersion) : tagVersion_(tagVersion) {}

  bool tooManyFrames() const { return tooMany_; }

 protected:
  bool updateFrame(FrameHeader header) const override;

 private:
  unsigned tagVersion_;
  mutable unsigned frames_ = 0;
  mutable unsigned parsedBytes_ = 0;
  mutable unsigned fieldsSeen_ = 0;  // a bit for each text field whose first frame has been met
  mutable bool tooMany_ = false;
};

}  // namespace mp3tohtml
