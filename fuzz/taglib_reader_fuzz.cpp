// The TagLib stream reader on the fuzz input taken as a whole file, through the POSIX file
// system as the program reads it: whatever TagLib makes of the bytes, the facts keep their
// invariants, the pop-up fields made of them stay safe, and no descriptor is lost or closed twice.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_check.h"
#include "metadata/unicode_tag.h"
#include "platform/posix/posix_file_system.h"
#include "platform/taglib/read_limits.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

// The explicit length of 7 keeps the closing NUL in the set; built from the bare literal, the view
// would stop before it.
constexpr std::string_view kBlanks{" \t\n\v\f\r\0", 7};

// An empty text passes. The walk moves on by the length of each decoded step, so every sequence is
// tested from its first byte to the end of the text.
void checkText(std::string_view text) {
  check(text.size() <= mp3tohtml::taglib_limits::kKeptTextBytes, "a text longer than the facts keep", text);
  check(text.empty() || (kBlanks.find(text.front()) == std::string_view::npos &&
                         kBlanks.find(text.back()) == std::string_view::npos),
        "blank at an end of a text", text);
  for (std::size_t pos = 0; pos < text.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(text, pos);
    check(step.valid, "ill-formed UTF-8 from TagLib", text);
    pos += step.length;
  }
}

// A pop-up or window field: whole code points up to its width, no control or bidirectional
// formatting character, no blank at its ends.
void checkField(const std::string& field, std::size_t width) {
  check(mp3tohtml::countCodePoints(field) <= width, "pop-up field beyond its width", field);
  check(field.empty() || (field.front() != ' ' && field.back() != ' '), "blank at an end of a field", field);
  for (std::size_t pos = 0; pos < field.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(field, pos);
    check(step.valid, "ill-formed UTF-8 in a pop-up field", field);
    check(!mp3tohtml::isControlCharacter(step.value), "control character in a pop-up field", field);
    check(!mp3tohtml::isBidiControl(step.value), "bidirectional formatting character in a pop-up field", field);
    pos += step.length;
  }
}

// POSIX gives dup the lowest free number, so closing it at once reads that number without keeping
// it. A leak that takes this number makes the next result higher; a lower descriptor closed by
// mistake makes it smaller.
int lowestFreeDescriptor() {
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mp3tohtml::TaglibAudioReader reader;
  const int before = lowestFreeDescriptor();
  const int fd = ::memfd_create("stream", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create");
  check(::write(fd, data, size) == static_cast<ssize_t>(size), "memfd write");
  mp3tohtml::PosixFileSystem files(&reader);
  mp3tohtml::FileFacts facts;
  {
    const mp3tohtml::DirectoryOpening descriptors = files.openDirectory("/proc/self/fd");
    facts = descriptors.directory->readFacts(std::to_string(fd), mp3tohtml::FactsWanted{true, true, true});
  }
  check(::close(fd) == 0, "the reader closed the caller's descriptor");
  check(lowestFreeDescriptor() == before, "a descriptor left open");
  check(facts.length == size, "readFacts length");
  if (!facts.audio) return 0;

  const mp3tohtml::AudioFacts& audio = *facts.audio;
  // A stream's facts whole, or a tag's fields alone.
  const bool stream = audio.bitrateKbps > 0 && audio.sampleRateHz > 0;
  const bool tagOnly = audio.bitrateKbps == 0 && audio.sampleRateHz == 0 && !audio.durationSeconds &&
                       (audio.hasTextTag || !audio.genre.empty());
  check(stream || tagOnly, "facts neither of a stream nor of a tag alone");
  check(!audio.durationSeconds || *audio.durationSeconds > 0, "a duration of zero or less");
  for (const std::string* text :
       {&audio.title, &audio.artist, &audio.album, &audio.year, &audio.comment, &audio.genre}) {
    checkText(*text);
  }
  check(audio.hasTextTag == !(audio.title.empty() && audio.artist.empty() && audio.album.empty() &&
                              audio.year.empty() && audio.comment.empty()),
        "hasTextTag differs from the texts");
  const mp3tohtml::Id3v1Tag tag =
      mp3tohtml::unicodeTag(std::span<const std::uint8_t>(facts.tail).first(facts.tailCount), &audio);
  checkField(tag.songTitle, 30);
  checkField(tag.artist, 30);
  checkField(tag.album, 30);
  checkField(tag.year, 4);
  checkField(tag.comment, 30);
  return 0;
}
