#include "platform/taglib/taglib_audio_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include <taglib/taglib.h>
#if __has_include(<taglib/tversionnumber.h>)
#include <taglib/tversionnumber.h>
#endif
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/mpegproperties.h>
#include <taglib/tag.h>
#include <taglib/xingheader.h>

#include "platform/posix/loaded_library.h"
#include "platform/taglib/bounded_frame_factory.h"
#include "platform/taglib/bounded_stream.h"
#include "platform/taglib/leading_tag.h"
#include "platform/taglib/read_limits.h"

namespace mp3tohtml {

namespace {

// ============================================================================================
// RAISE kFactsRevision WHENEVER WHAT read() GIVES FOR A FILE MAY CHANGE: a field added to or
// dropped from AudioFacts, another rounding or trimming below, other limits in read_limits.h.
// Caches keep what earlier runs read, keyed with this number (and TagLib's version): without the
// raise, pages would go on showing facts read the old way.
constexpr int kFactsRevision = 1;
// ============================================================================================

constexpr std::string_view kBlanks{" \t\n\v\f\r\0", 7};

// Blanks at the ends trimmed, then cut to kKeptTextBytes at a character's start.
std::string trimmed(const TagLib::String& text) {
  const std::string utf8 = text.to8Bit(true);
  const std::size_t first = utf8.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  std::size_t end = utf8.find_last_not_of(kBlanks) + 1;
  if (end - first > taglib_limits::kKeptTextBytes) {
    end = first + taglib_limits::kKeptTextBytes;
    while ((static_cast<unsigned char>(utf8[end]) & 0xC0u) == 0x80u) --end;
    end = utf8.find_last_not_of(kBlanks, end - 1) + 1;
  }
  return utf8.substr(first, end - first);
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

void readTags(TagLib::MPEG::File& file, AudioFacts& facts) {
  facts.hasId3v1 = file.hasID3v1Tag();
  if (const TagLib::Tag* tag = file.tag()) {  // ID3v2 first, field by field
    facts.title = trimmed(tag->title());
    facts.artist = trimmed(tag->artist());
    facts.album = trimmed(tag->album());
    if (tag->year() != 0) facts.year = std::to_string(tag->year());
    facts.comment = trimmed(tag->comment());
    facts.genre = trimmed(tag->genre());
  }
  facts.hasTextTag = !facts.title.empty() || !facts.artist.empty() || !facts.album.empty() || !facts.year.empty() ||
                     !facts.comment.empty();
}

void readStream(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties, AudioFacts& facts) {
  facts.bitrateKbps = averageKbps(file, properties);
  facts.sampleRateHz = properties.sampleRate();
  const int milliseconds = properties.lengthInMilliseconds();
  // Rounded, but a clip shorter than half a second still lasts a second, not none.
  if (milliseconds > 0) facts.durationSeconds = std::max(1, (milliseconds + 500) / 1000);
}

}  // namespace

std::string TaglibAudioReader::factsVersion() {
#if __has_include(<taglib/tversionnumber.h>)
  const std::string taglib = TagLib::runtimeVersion().toString().to8Bit(true);  // the library loaded
#else
  // Before runtimeVersion(): the version built against, which the library's soname holds to.
  const std::string taglib = std::to_string(TAGLIB_MAJOR_VERSION) + "." + std::to_string(TAGLIB_MINOR_VERSION) + "." +
                             std::to_string(TAGLIB_PATCH_VERSION);
#endif
  // The library loaded, by its file: an update of the same version (a distribution's fix) is
  // another reader too.
  return "taglib " + taglib + " (" + loadedLibraryIdentity("libtag.so") + "), facts " + std::to_string(kFactsRevision);
}

std::optional<AudioFacts> TaglibAudioReader::read(int fd) const {
  std::optional<LeadingTag> tag = readLeadingTag(fd);
  if (!tag) return std::nullopt;
  BoundedFrameFactory factory(tag->version);
  BoundedStream stream(fd, std::move(*tag));
  TagLib::MPEG::File file(&stream, &factory, true, TagLib::AudioProperties::Accurate);
  if (factory.tooManyFrames()) return std::nullopt;
  AudioFacts facts;
  readTags(file, facts);
  const TagLib::MPEG::Properties* properties = file.isValid() ? file.audioProperties() : nullptr;
  if (properties != nullptr && properties->sampleRate() > 0) readStream(file, *properties, facts);
  // A stream TagLib cannot read keeps its tag's fields, with no stream facts beside them.
  if (facts.bitrateKbps <= 0) {
    facts.bitrateKbps = 0;
    facts.sampleRateHz = 0;
    facts.durationSeconds.reset();
    if (!facts.hasTextTag && facts.genre.empty()) return std::nullopt;
  }
  return facts;
}

}  // namespace mp3tohtml
