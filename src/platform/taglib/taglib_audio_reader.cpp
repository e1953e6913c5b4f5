#include "platform/taglib/taglib_audio_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/taglib.h>
#include <taglib/textidentificationframe.h>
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
#include "platform/taglib/plain_tag.h"
#include "platform/taglib/positioned_read.h"
#include "platform/taglib/read_limits.h"
#include "text/codepage_1252.h"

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Blanks and byte order marks at the start, blanks at the end trimmed, then cut to
// kKeptTextBytes at a character's start.
std::string trimmed(const TagLib::String& text) {
  const std::string utf8 = text.to8Bit(true);
  std::size_t first = 0;
  for (std::size_t before = std::string::npos; first != before;) {
    before = first;
    first = utf8.find_first_not_of(kBlanks, first);
    if (first == std::string::npos) return {};
    if (std::string_view(utf8).substr(first).starts_with(kByteOrderMark)) first += kByteOrderMark.size();
  }
  std::size_t end = utf8.find_last_not_of(kBlanks) + 1;
  if (end - first > taglib_limits::kKeptTextBytes) {
    end = first + taglib_limits::kKeptTextBytes;
    while ((static_cast<unsigned char>(utf8[end]) & 0xC0u) == 0x80u) --end;
    end = utf8.find_last_not_of(kBlanks, end - 1) + 1;
  }
  return utf8.substr(first, end - first);
}

// The values of a list (several artists, several genres) as one text.
constexpr const char* kJoin = " / ";

// ID3v1 texts in the code page their writers used, as the classic page reads them.
class Windows1252Handler final : public TagLib::ID3v1::StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override {
    unsigned end = 0;
    while (end < data.size() && data[end] != '\0') ++end;
    const std::string utf8 =
        decodeWindows1252(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::size_t>(end)));
    return TagLib::String(utf8, TagLib::String::UTF8);
  }
};

void useWindows1252ForId3v1() {
  // Set once, before the first file is read by any thread.
  static const bool set = [] {
    static const Windows1252Handler handler;
    TagLib::ID3v1::Tag::setStringHandler(&handler);
    return true;
  }();
  (void)set;
}

// A field from the first tag that holds it: ID3v2, APE, then ID3v1.
struct FieldSource {
  const char* id3v2;
  const char* ape;
  TagLib::String (TagLib::Tag::*id3v1)() const;
};

std::string id3v2Text(const TagLib::ID3v2::Tag* tag, const char* id) {
  if (tag == nullptr) return {};
  const TagLib::ID3v2::FrameList frames = tag->frameList(id);
  if (frames.isEmpty()) return {};
  if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front())) {
    return trimmed(text->fieldList().toString(kJoin));
  }
  return trimmed(frames.front()->toString());
}

std::string apeText(const TagLib::APE::Tag* tag, const char* key) {
  if (tag == nullptr) return {};
  const TagLib::APE::ItemListMap& items = tag->itemListMap();
  const auto item = items.find(key);
  if (item == items.end()) return {};
  return trimmed(item->second.values().toString(kJoin));
}

std::string fieldOf(TagLib::MPEG::File& file, const FieldSource& source) {
  std::string text = id3v2Text(file.ID3v2Tag(), source.id3v2);
  if (text.empty()) text = apeText(file.APETag(), source.ape);
  if (text.empty() && file.ID3v1Tag() != nullptr) text = trimmed((file.ID3v1Tag()->*source.id3v1)());
  return text;
}

std::string genreOf(TagLib::MPEG::File& file, const std::optional<std::string>& plainGenre) {
  std::string genre;
  if (plainGenre) {
    genre = trimmed(TagLib::String(*plainGenre, TagLib::String::UTF8));
  } else if (const TagLib::ID3v2::Tag* tag = file.ID3v2Tag()) {
    // An ID3v2.2 tag, whose codes TagLib has read already.
    const TagLib::ID3v2::FrameList frames = tag->frameList("TCON");
    if (!frames.isEmpty()) {
      if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front())) {
        std::vector<std::string> values;
        for (const TagLib::String& value : text->fieldList()) values.push_back(value.to8Bit(true));
        genre = trimmed(TagLib::String(genreText(values), TagLib::String::UTF8));
      }
    }
  }
  if (genre.empty()) genre = apeText(file.APETag(), "GENRE");
  if (genre.empty() && file.ID3v1Tag() != nullptr) genre = trimmed(file.ID3v1Tag()->genre());
  return genre;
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

void readTags(TagLib::MPEG::File& file, const std::optional<std::string>& plainGenre, AudioFacts& facts) {
  facts.title = fieldOf(file, {"TIT2", "TITLE", &TagLib::Tag::title});
  facts.artist = fieldOf(file, {"TPE1", "ARTIST", &TagLib::Tag::artist});
  facts.album = fieldOf(file, {"TALB", "ALBUM", &TagLib::Tag::album});
  if (const TagLib::Tag* tag = file.tag(); tag != nullptr && tag->year() != 0) facts.year = std::to_string(tag->year());
  if (const TagLib::Tag* tag = file.tag()) facts.comment = trimmed(tag->comment());
  facts.genre = genreOf(file, plainGenre);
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
  useWindows1252ForId3v1();
  std::optional<LeadingTag> tag = readLeadingTag(fd);
  if (!tag) return std::nullopt;
  const std::optional<std::string> plainGenre = std::move(tag->genre);
  const unsigned long streamStart = tag->endInFile;
  BoundedFrameFactory factory(tag->version);
  BoundedStream stream(fd, std::move(*tag));
  TagLib::MPEG::File file(&stream, &factory, false);
  if (factory.tooManyFrames()) return std::nullopt;
  AudioFacts facts;
  if (file.isValid()) readTags(file, plainGenre, facts);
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
