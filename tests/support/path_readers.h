#pragma once

// Reading one file by its path, through its directory opened for the one call: how the tests and
// the benchmarks look at a file directly. The program reads every file through the directory it
// listed it from.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
#include "ports/file_system.h"

namespace mp3tohtml::testing {

// "a/b/c" as "a/b" and "c"; a bare name is in ".".
inline std::pair<std::string, std::string_view> splitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", path};
  return {std::string(path.substr(0, slash == 0 ? 1 : slash)), path.substr(slash + 1)};
}

// The call on the file's directory; nothing when it cannot be opened or the system runs short.
template <typename Call>
auto inDirectoryOf(FileSystem& files, std::string_view path, Call call)
    -> decltype(call(std::declval<Directory&>(), std::string_view())) {
  const auto [directory, name] = splitPath(path);
  try {
    const DirectoryOpening opened = files.openDirectory(directory);
    if (!opened.directory) return std::nullopt;
    return call(*opened.directory, name);
  } catch (const ReadingStopped&) {
    return std::nullopt;
  }
}

inline std::optional<std::uint64_t> fileLengthAt(FileSystem& files, std::string_view path) {
  return inDirectoryOf(files, path, [](Directory& dir, std::string_view name) { return dir.fileLength(name); });
}

inline std::optional<std::size_t> readAtPath(FileSystem& files, std::string_view path, std::uint64_t offset,
                                             std::span<std::uint8_t> out) {
  return inDirectoryOf(files, path,
                       [&](Directory& dir, std::string_view name) { return dir.readAt(name, offset, out); });
}

// The last 128 bytes of the file; failures are absorbed, the tag holds what the reading got.
inline Id3v1Tag readId3v1Tag(FileSystem& files, std::string_view path) {
  constexpr std::size_t kTagSize = 128;
  const std::optional<std::uint64_t> length = fileLengthAt(files, path);
  if (!length || *length < kTagSize) return decodeId3v1Tag(length.value_or(0), {});
  std::array<std::uint8_t, kTagSize> tail{};
  const std::optional<std::size_t> count = readAtPath(files, path, *length - kTagSize, tail);
  return decodeId3v1Tag(*length, std::span<const std::uint8_t>(tail).first(std::min(count.value_or(0), kTagSize)));
}

// The first four bytes decoded, a short file's missing bytes as zero bits; absent when the file
// cannot be opened or read.
inline std::optional<Mp3Header> readMp3Header(FileSystem& files, std::string_view path) {
  std::array<std::uint8_t, 4> firstBytes{};
  if (!readAtPath(files, path, 0, firstBytes)) return std::nullopt;
  return decodeMp3Header(firstBytes);
}

}  // namespace mp3tohtml::testing
