#pragma once

#include <sys/types.h>
#include <string>

#include "ports/page_file.h"

namespace mp3tohtml {

// Writes the page beside its target and renames it over the target once complete, so a reader
// sees the old page or the new one, never a part. The target is judged without following a
// symlink: a link of the page's name is replaced, never written through into another directory.
class AtomicPageFile final : public PageFile {
 public:
  // namedOnly: the hidden ".NAME.XXXXXX" file that file systems without O_TMPFILE get.
  enum class Temporary { unnamedFirst, namedOnly };

  AtomicPageFile() = default;
  explicit AtomicPageFile(Temporary temporary) : temporary_(temporary) {}
  ~AtomicPageFile() override;
  AtomicPageFile(const AtomicPageFile&) = delete;
  AtomicPageFile& operator=(const AtomicPageFile&) = delete;

  IoStatus open(std::string_view directory, std::string_view name) override;
  IoStatus write(std::string_view bytes) override;
  IoStatus commit() override;
  void abandon() noexcept override;
  void confineBelow(std::string_view root) override { root_ = root; }

 private:
  int openDirectory() const;
  IoStatus judgeTarget();
  IoStatus createTemporary();
  IoStatus linkTemporary();
  IoStatus failure(int error) const;
  void closeAll() noexcept;

  Temporary temporary_ = Temporary::unnamedFirst;
  std::string root_;  // directories below it are opened one real directory at a time
  std::string directory_;
  std::string name_;
  std::string targetPath_;  // what messages name
  int directoryFd_ = -1;
  int fd_ = -1;
  bool keepMode_ = false;  // replacing a regular file: the new page takes its mode
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  std::string temporaryName_;  // our own file in the directory, once it has a name
};

}  // namespace mp3tohtml
