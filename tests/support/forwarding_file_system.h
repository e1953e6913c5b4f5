#pragma once

#include "platform/posix/descriptor_audio_reader.h"
#include "platform/posix/posix_file_system.h"
#include "support/path_file_system.h"

namespace mp3tohtml::testing {

// The real file system, reached by path on every call: a test's own file system derives from
// this and changes only the hooks that show its fault, calling the base for the real answer.
// Directories open only where the real ones do (a subdirectory never through a symlink), but a
// path that comes to name another directory later is followed to it.
class ForwardingFileSystem : public PathFileSystem {
 public:
  // Without an audio reader no audio facts are read, as for the real one.
  explicit ForwardingFileSystem(const DescriptorAudioReader* audio = nullptr) : real_(audio) {}

  DirectoryOpening openDirectory(std::string_view path) override;
  std::optional<std::uint64_t> fileLength(std::string_view path) override;
  std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override;

  ListResult listFiles(std::string_view directory) override;
  ListResult listDirectories(std::string_view directory) override;
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override;
  EntryKind entryKind(std::string_view directory, std::string_view name) override;
  DirectoryOpening openSubdirectory(std::string_view directory, std::string_view name) override;

 private:
  // The real directory at path, opened for one call; its failure as the call's answer.
  template <typename Call, typename Failed>
  auto inReal(std::string_view path, Call call, Failed failed);

  PosixFileSystem real_;
};

}  // namespace mp3tohtml::testing
