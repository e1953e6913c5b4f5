#pragma once

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/descriptor_audio_reader.h"
#include "platform/posix/file_descriptor.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// A directory held by its descriptor: listed with fdopendir, its files measured with fstatat and
// opened with openat relative to it, its subdirectories opened from it without following a
// symlink. Nothing here blocks on a FIFO or device that took a listed file's place: opens are
// non-blocking and anything but the regular file measured is refused before it is read.
// Only the descriptor and constants are shared, so several threads may read facts at once.
class PosixDirectory final : public Directory {
 public:
  // The directory at path, following symlinks on the way; the path is what messages name.
  static DirectoryOpening open(std::string_view path, const DescriptorAudioReader* audio);

  ListResult listFiles() override;
  ListResult listDirectories() override;
  DirectoryOpening openSubdirectory(std::string_view name) override;
  FileFacts readFacts(std::string_view name, FactsWanted wanted) override;
  std::optional<std::uint64_t> fileLength(std::string_view name) override;
  std::optional<std::size_t> readAt(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) override;
  EntryKind entryKind(std::string_view name) override;
  DirectoryIdentity identity() const override { return identity_; }
  // The descriptor the directory is held by, for watching it and for the platform's own writers,
  // which write into this very directory; it stays this object's.
  int descriptor() const { return fd_.get(); }

 private:
  // The file a name was measured as, opened; `same` is false when something else stood there by
  // the time it was opened.
  struct Opened {
    FileDescriptor file;
    bool same = true;
    struct stat status {};  // of the file opened
  };

  PosixDirectory(FileDescriptor fd, std::string path, DirectoryIdentity identity, std::uint64_t fileSystem,
                 const DescriptorAudioReader* audio)
      : fd_(std::move(fd)), path_(std::move(path)), identity_(identity), fileSystem_(fileSystem), audio_(audio),
        user_(::geteuid()) {}
  // Takes an opened descriptor once it is known that the directory can be entered.
  static DirectoryOpening adopt(int fd, std::string path, const DescriptorAudioReader* audio);

  ListResult listEntries(bool (PosixDirectory::*keep)(const char* name, unsigned char type) const) const;
  bool keepsFile(const char* name, unsigned char type) const;
  bool keepsDirectory(const char* name, unsigned char type) const;
  bool measure(const char* name, struct stat& file) const;
  Opened openMeasured(const char* name, const struct stat& measured) const;
  // The file system's id is the directory's, or asked of the opened `fd` for a file on another one.
  FileStamp stampOf(const struct stat& file, int fd) const;
  // The stamp of a file measured and found readable, when nothing else is read of it.
  void stampMeasured(const char* name, const struct stat& measured, std::int64_t beforeNs, FileFacts& facts) const;
  void stopOnShortage(std::string_view name, int error) const;

  FileDescriptor fd_;
  std::string path_;
  DirectoryIdentity identity_;
  std::uint64_t fileSystem_;  // the f_fsid of the directory's own file system
  const DescriptorAudioReader* audio_;
  uid_t user_;  // the effective one, asked once: geteuid() is a system call
};

}  // namespace mp3tohtml
