#pragma once

#include "platform/posix/descriptor_audio_reader.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// Directories held by their descriptors (PosixDirectory). Holds no state but the audio reader,
// itself safe on several threads, so one object serves several threads.
class PosixFileSystem final : public FileSystem {
 public:
  // Without an audio reader no audio facts are read, whatever is asked.
  explicit PosixFileSystem(const DescriptorAudioReader* audio = nullptr) : audio_(audio) {}

  DirectoryOpening openDirectory(std::string_view path) override;
  // Through the file's directory, opened for the call.
  std::optional<std::uint64_t> fileLength(std::string_view path) override;
  std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset,
                                    std::span<std::uint8_t> out) override;

 private:
  const DescriptorAudioReader* audio_;
};

}  // namespace mp3tohtml
