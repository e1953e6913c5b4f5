#pragma once

#include "platform/posix/descriptor_audio_reader.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// Files through open/pread/stat. Holds no state but the audio reader, itself safe on several
// threads, so one object serves several threads.
// Nothing here blocks on a FIFO or device that took a listed file's place: opens are
// non-blocking and anything but a regular file is refused before it is read.
class PosixFileSystem final : public FileSystem {
 public:
  // Without an audio reader no audio facts are read, whatever is asked.
  explicit PosixFileSystem(const DescriptorAudioReader* audio = nullptr) : audio_(audio) {}

  ListResult listFiles(std::string_view directory) override;
  std::optional<std::uint64_t> fileLength(std::string_view path) override;
  std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset,
                                    std::span<std::uint8_t> out) override;
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override;
  ListResult listDirectories(std::string_view directory) override;
  bool entryExists(std::string_view path) override;

 private:
  const DescriptorAudioReader* audio_;
};

}  // namespace mp3tohtml
