#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <string_view>

#include "ports/page_file.h"

namespace mp3tohtml {

// How a page's new bytes wait beside it: unnamed (O_TMPFILE) where the file system allows, so
// that a run that dies leaves nothing; namedOnly is the hidden ".NAME.XXXXXX" file that file
// systems without O_TMPFILE get.
enum class Temporary { unnamedFirst, namedOnly };

// Where one page goes, and its new bytes until they are put there: the directory held open, the
// name, what stands at it (judged without following a symlink), and the temporary. A link of the
// page's name is replaced, never written through into another directory.
class PageTarget {
 public:
  PageTarget() = default;
  ~PageTarget() { abandon(); }
  PageTarget(const PageTarget&) = delete;
  PageTarget& operator=(const PageTarget&) = delete;

  // The directory is a copy of `heldDirectory` when that is a descriptor, else opened by its path,
  // one real directory at a time below `root` when that is set and the path is under it. The
  // target is judged; a page the user may not write fails now unless `deferRefusal`, in which case
  // only a later createTemporary() does (so a page that needs no new bytes is no failure).
  IoStatus open(std::string_view root, std::string_view directory, std::string_view name, int heldDirectory,
                bool deferRefusal);
  // The temporary: with the group and mode of the regular file it will replace when that is the
  // user's own (less set-id, sticky, execute and other-write bits), else the user's, 0666 less the
  // umask, so that a page planted by another user gives its owner no hold on the new one.
  IoStatus createTemporary(Temporary temporary);
  IoStatus writeTemporary(std::string_view bytes);
  // The temporary at the page's name: an unnamed one is given a hidden name first, under a lock
  // that tells a run finding that name whether its maker is still at work; then the rename.
  IoStatus putInPlace();
  // Our own temporary removed, if it has a name, and every descriptor closed.
  void abandon() noexcept;
  void close() noexcept;

  int directory() const { return directoryFd_; }
  int temporary() const { return fd_; }
  bool hasTemporary() const { return fd_ >= 0; }
  // A regular file stands at the name: its bytes may be those of the new page.
  bool replacesRegularFile() const { return regular_; }
  const std::string& path() const { return targetPath_; }
  const std::string& name() const { return name_; }
  IoStatus failure(int error) const;

 private:
  int openDirectory(std::string_view root, std::string_view directory) const;
  IoStatus judge();
  IoStatus linkTemporary();
  bool linkAt(const std::string& name) const;
  void removeLeftover() const;

  std::string name_;
  std::string targetPath_;  // what messages name
  int directoryFd_ = -1;
  int fd_ = -1;
  int refusal_ = 0;        // errno of a refusal judged but deferred
  bool regular_ = false;   // replacing a regular file
  bool keepMode_ = false;  // replacing a regular file of the user's own: the new page takes its group and mode
  bool absent_ = false;    // nothing stood at the name
  mode_t mode_ = 0;
  gid_t group_ = 0;
  std::string temporaryName_;  // our own file in the directory, once it has a name
  std::uint64_t written_ = 0;  // bytes of the temporary
  std::uint64_t sentTo_ = 0;   // of which the disk was asked to take those before
};

}  // namespace mp3tohtml
