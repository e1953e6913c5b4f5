#include "platform/taglib/taglib_audio_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include <taglib/taglib.h>
#if __has_include(<taglib/tversionnumber.h>)
#include <taglib/tversionnumber.h>
#endif
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include "metadata/stream_measure.h"
#include "platform/posix/loaded_library.h"
#include "platform/taglib/bounded_frame_factory.h"
#include "platform/taglib/bounded_stream.h"
#include "platform/taglib/leading_tag.h"
#include "platform/taglib/positioned_read.h"
#include "platform/taglib/read_limits.h"

namespace mp3tohtml {

namespace {

// ============================================================================================
// RAISE kFactsRevision WHENEVER WHAT read() GIVES FOR A FILE MAY CHANGE: a field added to or
// dropped from AudioFacts, another rounding or trimming below, other limits in read_limits.h.
// Caches keep what earlier runs read, keyed with this number (and TagLib's version): without the
// raise, pages would go on showing facts read the old way.
constexpr int kFactsRevision = 2;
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

// The stream as its frames are: TagLib takes a stream without a Xing or VBRI header for CBR at
// its first frame's bitrate, and follows a header whatever the file holds.
std::optional<StreamMeasure> measureOf(int fd, unsigned long streamStart) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return std::nullopt;
  const ReadBytesAt read = [fd](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
    return readInto(fd, offset, reinterpret_cast<char*>(into.data()), into.size());
  };
  return measureStream(read, streamStart, static_cast<std::uint64_t>(st.st_size));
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

void readStream(const StreamMeasure& stream, AudioFacts& facts) {
  facts.bitrateKbps = static_cast<int>(std::lround(stream.kbps));
  facts.sampleRateHz = stream.sampleRateHz;
  // Rounded, but a clip shorter than half a second still lasts a second, not none.
  facts.durationSeconds = std::max(1, static_cast<int>(std::lround(stream.seconds)));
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
  const unsigned long streamStart = tag->endInFile;
  BoundedFrameFactory factory(tag->version);
  BoundedStream stream(fd, std::move(*tag));
  TagLib::MPEG::File file(&stream, &factory, false);
  if (factory.tooManyFrames()) return std::nullopt;
  AudioFacts facts;
  if (file.isValid()) readTags(file, facts);
  if (const std::optional<StreamMeasure> measure = measureOf(fd, streamStart)) readStream(*measure, facts);
  // A file without a stream keeps its tag's fields, with no stream facts beside them.
  if (facts.bitrateKbps <= 0) {
    facts.bitrateKbps = 0;
    facts.sampleRateHz = 0;
    facts.durationSeconds.reset();
    if (!facts.hasTextTag && facts.genre.empty()) return std::nullopt;
  }
  return facts;
}

}  // namespace mp3tohtml
