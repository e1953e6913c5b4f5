// The ID3v1 tag reader on the fuzz input taken as a whole file: its tail read as the page reads
// it, through the in-memory file system and through a real file read by the POSIX reader, and
// on a tail cut short as a failed read leaves it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_check.h"
#include "memory_file_system.h"
#include "metadata/id3v1_reader.h"
#include "platform/posix/posix_file_system.h"

namespace {

using mp3tohtml::Id3v1Tag;
using mp3tohtml::fuzzing::check;

constexpr std::size_t kTagSize = 128;

bool sameTag(const Id3v1Tag& a, const Id3v1Tag& b) {
  return a.hasTag == b.hasTag && a.tagId == b.tagId && a.songTitle == b.songTitle && a.artist == b.artist &&
         a.album == b.album && a.year == b.year && a.comment == b.comment;
}

// Holds on every path: a field with a quote or an apostrophe is blanked, whatever else happened.
void checkAnyTag(const Id3v1Tag& tag) {
  for (const std::string* field : {&tag.songTitle, &tag.artist, &tag.album, &tag.year, &tag.comment}) {
    check(field->find_first_of("\"'") == std::string::npos, "quote or apostrophe left in a field", *field);
  }
  check(!tag.hasTag || tag.tagId == "TAG", "hasTag without TAG", tag.tagId);
}

// A tag read whole is cleaned: fixed widths, only the codes 32 to 125.
void checkCleanTag(const Id3v1Tag& tag) {
  const std::pair<const std::string*, std::size_t> fields[] = {
      {&tag.songTitle, 30}, {&tag.artist, 30}, {&tag.album, 30}, {&tag.year, 4}, {&tag.comment, 30}};
  for (const auto& [field, width] : fields) {
    check(field->size() == width, "field width", *field);
    check(std::all_of(field->begin(), field->end(), [](char c) { return c >= 32 && c <= 125; }),
          "byte outside 32..125 in a cleaned field", *field);
  }
}

// The tag of the file's facts, as the page and the details panel read it.
Id3v1Tag tagOf(mp3tohtml::FileSystem& files, std::string_view directory, std::string_view name) {
  const mp3tohtml::FileFacts facts = files.openDirectory(directory).directory->readFacts(name, {false, true});
  check(facts.length.has_value(), "readFacts length");
  return mp3tohtml::decodeId3v1Tag(*facts.length, std::span(facts.tail).first(facts.tailCount));
}

// The same bytes as a real file, through the reader the program uses.
Id3v1Tag readThroughPosix(std::span<const std::uint8_t> bytes) {
  const int fd = ::memfd_create("tag", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "memfd write");
  mp3tohtml::PosixFileSystem files;
  const Id3v1Tag tag = tagOf(files, "/proc/self/fd", std::to_string(fd));
  ::close(fd);
  return tag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  mp3tohtml::fuzzing::MemoryFileSystem memory(bytes);
  const Id3v1Tag tag = tagOf(memory, "/music", "song.mp3");
  checkAnyTag(tag);
  if (tag.hasTag) checkCleanTag(tag);  // the memory reader never comes up short
  check(tag.hasTag == (size >= kTagSize && data[size - kTagSize] == 'T' && data[size - kTagSize + 1] == 'A' &&
                       data[size - kTagSize + 2] == 'G'),
        "hasTag differs from the TAG test");

  const std::span<const std::uint8_t> tail = size >= kTagSize ? bytes.last(kTagSize) : std::span<const std::uint8_t>{};
  check(sameTag(tag, mp3tohtml::decodeId3v1Tag(size, tail)), "the tag of the facts and of the last 128 bytes disagree");
  check(sameTag(tag, readThroughPosix(bytes)), "the POSIX reader and the memory reader disagree");

  // A read that failed part-way: the first byte says where the tail was cut.
  if (size >= 2) {
    const std::span<const std::uint8_t> rest = bytes.subspan(1, std::min(size - 1, kTagSize));
    const std::size_t cut = std::min<std::size_t>(data[0] % (kTagSize + 1), rest.size());
    checkAnyTag(mp3tohtml::decodeId3v1Tag(kTagSize + data[0], rest.first(cut)));
  }
  return 0;
}
