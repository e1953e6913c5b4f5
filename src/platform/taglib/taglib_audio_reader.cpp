#include "platform/taglib/taglib_audio_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/mpegproperties.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/xingheader.h>

#include "platform/posix/error_text.h"
#include "platform/posix/reading_stopped.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

constexpr std::string_view kBlanks{" \t\n\v\f\r\0", 7};

std::string trimmed(const TagLib::String& text) {
  const std::string utf8 = text.to8Bit(true);
  const std::size_t first = utf8.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  const std::size_t last = utf8.find_last_not_of(kBlanks);
  return utf8.substr(first, last - first + 1);
}

// A Xing or VBRI header counts the stream's bytes with its own frame but its frames without it,
// so TagLib's figure (all bytes over those frames) runs one frame high: 130 for a two-second
// 128 kbit/s file. The audio frames' bytes over their time is what players and mediainfo show.
int averageKbps(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties) {
  const TagLib::MPEG::XingHeader* xing = properties.xingHeader();
  if (xing == nullptr || !xing->isValid() || xing->totalFrames() == 0) return properties.bitrate();
  const TagLib::MPEG::Header first(&file, file.firstFrameOffset(), true);
  if (!first.isValid() || first.sampleRate() <= 0 || first.samplesPerFrame() <= 0 || first.frameLength() <= 0 ||
      xing->totalSize() <= static_cast<unsigned>(first.frameLength())) {
    return properties.bitrate();
  }
  const double seconds = static_cast<double>(xing->totalFrames()) * first.samplesPerFrame() / first.sampleRate();
  const double bits = 8.0 * (xing->totalSize() - static_cast<unsigned>(first.frameLength()));
  return static_cast<int>(std::lround(bits / seconds / 1000.0));
}

// No field of a page comes near this; a picture or a hostile text may be far larger.
constexpr unsigned kLargestParsedFrame = 256 * 1024;

// Frames beyond that size, and compressed ones, are kept as bytes and never parsed: a text of
// megabytes is widened to four bytes a character before anything could cut it, and a compressed
// frame of a few kilobytes may unpack to gigabytes.
template <typename Method>
struct ArgumentOf;
template <typename Class, typename Argument>
struct ArgumentOf<bool (Class::*)(Argument) const> {
  using type = Argument;
};

class BoundedFrameFactory final : public TagLib::ID3v2::FrameFactory {
  // A frame's header, whose class TagLib keeps out of reach by name.
  using FrameHeader = ArgumentOf<decltype(&BoundedFrameFactory::updateFrame)>::type;

 public:
  static BoundedFrameFactory& instance() {
    static BoundedFrameFactory factory;
    return factory;
  }

 protected:
  bool updateFrame(FrameHeader header) const override {
    if (header->version() >= 3 && header->compression()) {
      // The header as rendered carries no flags, so the bytes are not inflated either.
      header->setData(header->render(), header->version());
      return false;
    }
    if (header->frameSize() > kLargestParsedFrame) return false;
    return FrameFactory::updateFrame(header);
  }
};

// What TagLib may read of one file besides its ID3v2 tag. A stream's frames start right after
// the tag and the scans for them end at once; in a file that only bears the name, TagLib looks
// for a frame through every byte of it, for minutes on a large one.
constexpr unsigned long kReadAllowance = 8ul << 20;

// The ID3v2 tag at the start of the file as its header declares it, footer included; 0 for none.
unsigned long declaredTagSize(int fd) {
  unsigned char header[10] = {};
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return 0;
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  unsigned long size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (header[i] & 0x7Fu);
  return size + sizeof header + ((header[5] & 0x10) ? sizeof header : 0);
}

// A read-only view of a stream that reads nothing more once its budget is spent, as if the
// file ended there.
class BoundedStream final : public TagLib::IOStream {
 public:
  BoundedStream(TagLib::IOStream& inner, unsigned long budget) : inner_(inner), left_(budget) {}

  TagLib::FileName name() const override { return inner_.name(); }
  TagLib::ByteVector readBlock(unsigned long length) override {
    length = std::min(length, left_);
    left_ -= length;
    if (length == 0) return {};
    return inner_.readBlock(length);
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return inner_.isOpen(); }
  // Spent, it no longer moves either: a backward scan then passes over the rest without a call
  // to the system for each block.
  void seek(long offset, Position p) override {
    if (left_ > 0) inner_.seek(offset, p);
  }
  void clear() override { inner_.clear(); }
  long tell() const override { return inner_.tell(); }
  long length() override { return inner_.length(); }
  void truncate(long) override {}

 private:
  TagLib::IOStream& inner_;
  unsigned long left_;
};

AudioFacts factsOf(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties) {
  AudioFacts facts;
  facts.bitrateKbps = averageKbps(file, properties);
  facts.sampleRateHz = properties.sampleRate();
  const int milliseconds = properties.lengthInMilliseconds();
  // Rounded, but a clip shorter than half a second still lasts a second, not none.
  if (milliseconds > 0) facts.durationSeconds = std::max(1, (milliseconds + 500) / 1000);
  facts.hasId3v1 = file.hasID3v1Tag();
  if (const TagLib::Tag* tag = file.tag()) {  // ID3v2 first, field by field
    facts.title = trimmed(tag->title());
    facts.artist = trimmed(tag->artist());
    facts.album = trimmed(tag->album());
    if (tag->year() != 0) facts.year = std::to_string(tag->year());
    facts.comment = trimmed(tag->comment());
  }
  facts.hasTextTag = !facts.title.empty() || !facts.artist.empty() || !facts.album.empty() || !facts.year.empty() ||
                     !facts.comment.empty();
  return facts;
}

}  // namespace

std::optional<AudioFacts> TaglibAudioReader::read(int fd) const {
  // FileStream adopts the descriptor it is given and closes it, so it gets a copy. The copy
  // shares the file offset, which the caller's positioned reads do not use.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    // Out of descriptors the file is not unreadable: the run has to stop.
    if (isResourceShortage(errno)) throw ReadingStopped(systemMessage(errno));
    return std::nullopt;
  }
  TagLib::FileStream stream(copy, true);
  if (!stream.isOpen()) {
    ::close(copy);  // not adopted
    return std::nullopt;
  }
  BoundedStream bounded(stream, declaredTagSize(copy) + kReadAllowance);
  TagLib::MPEG::File file(&bounded, &BoundedFrameFactory::instance(), true,
                          TagLib::AudioProperties::Accurate);
  const TagLib::MPEG::Properties* properties = file.isValid() ? file.audioProperties() : nullptr;
  if (properties == nullptr || properties->sampleRate() <= 0) return std::nullopt;
  AudioFacts facts = factsOf(file, *properties);
  if (facts.bitrateKbps <= 0) return std::nullopt;
  return facts;
}

}  // namespace mp3tohtml
