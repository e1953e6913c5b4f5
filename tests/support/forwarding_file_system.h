#pragma once

#include "platform/posix/descriptor_audio_reader.h"
#include "platform/posix/posix_file_system.h"
#include "ports/file_system.h"

namespace mp3tohtml::testing {

// The real file system with every call passed on to it: a test's own file system derives from
// this and changes only the calls that show its fault, calling the base for the real answer.
class ForwardingFileSystem : public FileSystem {
 public:
  // Without an audio reader no audio facts are read, as for the real one.
  explicit ForwardingFileSystem(const DescriptorAudioReader* audio = nullptr) : real_(audio) {}

  ListResult listFiles(std::string_view directory) override;
  std::optional<std::uint64_t> fileLength(std::string_view path) override;
  std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset,
                                    std::span<std::uint8_t> out) override;
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override;
  ListResult listDirectories(std::string_view directory) override;
  bool entryExists(std::string_view path) override;

 private:
  PosixFileSystem real_;
};

}  // namespace mp3tohtml::testing
