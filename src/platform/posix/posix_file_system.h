#pragma once

#include <optional>
#include <string>

#include "platform/posix/descriptor_audio_reader.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// Directories held by their descriptors (PosixDirectory). Holds no state but the audio reader,
// itself safe on several threads, and a directory held, set before any thread starts, so one
// object serves several threads.
class PosixFileSystem final : public FileSystem {
 public:
  // Without an audio reader no audio facts are read, whatever is asked.
  explicit PosixFileSystem(const DescriptorAudioReader* audio = nullptr) : audio_(audio) {}

  DirectoryOpening openDirectory(std::string_view path) override;
  std::string resolvedPath(std::string_view path) override;

  // From now on the directory at `path` opens only as the one of `identity`; any other found
  // there is refused with `replaced`.
  void holdDirectory(std::string path, DirectoryIdentity identity, std::string replaced) {
    held_ = Held{std::move(path), identity, std::move(replaced)};
  }

 private:
  struct Held {
    std::string path;
    DirectoryIdentity identity;
    std::string replaced;
  };
  const DescriptorAudioReader* audio_;
  std::optional<Held> held_;
};

}  // namespace mp3tohtml
