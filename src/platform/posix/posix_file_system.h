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
  std::string resolvedPath(std::string_view path) override;

 private:
  const DescriptorAudioReader* audio_;
};

}  // namespace mp3tohtml
