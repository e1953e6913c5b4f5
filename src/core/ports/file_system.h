#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "metadata/audio_facts.h"
#include "ports/name_list.h"

namespace mp3tohtml {

// "directory/name"; a directory that already ends in "/" gives a doubled "/", which names the same file.
std::string joinPath(std::string_view directory, std::string_view name);

struct ListResult {
  NameList names;
  std::string error;  // empty on success, else path and system message
};

// What the row builder needs of one file, gathered with one open.
struct FileFacts {
  std::optional<std::uint64_t> length;  // by stat of the path; absent when the file vanished
  bool opened = false;                  // a regular file that open accepted
  std::array<std::uint8_t, 4> head{};   // first bytes, zeros past headCount
  std::size_t headCount = 0;
  std::array<std::uint8_t, 128> tail{};  // the bytes from length-128 on, when length >= 128
  std::size_t tailCount = 0;
  std::optional<AudioFacts> audio{};  // when wanted and the stream could be read
};

struct FactsWanted {
  bool head = false;
  bool tail = false;
  bool audio = false;  // the stream read by a full decoder, through the same descriptor
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Regular files and symlinks to regular files, not hidden, in list order.
  virtual ListResult listFiles(std::string_view directory) = 0;

  // Length by path (stat follows symlinks); absent when it cannot be taken.
  virtual std::optional<std::uint64_t> fileLength(std::string_view path) = 0;

  // Opens read-only and non-blocking, refuses anything but a regular file, reads up to out.size()
  // bytes at offset. Returns the count read, or nothing when the file cannot be opened or read.
  virtual std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset,
                                            std::span<std::uint8_t> out) = 0;

  // Length by path, then one open for the bytes wanted. Safe to call from several threads.
  virtual FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) = 0;

  // Real subdirectories, not hidden, in list order: a symlink to a directory is not one, so a
  // walk down them never leaves the tree or comes back round. None unless a file system has them.
  virtual ListResult listDirectories(std::string_view directory) {
    (void)directory;
    return {};
  }

  // Anything at all stands at path (a file, a directory, a broken symlink...), or it cannot be
  // told that nothing does.
  virtual bool entryExists(std::string_view path) { return fileLength(path).has_value(); }
};

}  // namespace mp3tohtml
