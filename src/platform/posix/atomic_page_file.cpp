/*
 * Carries one page from open() to commit(): a failed temporary, sync or rename abandons the target
 * before the status is returned, and success closes it.
 */
#include "platform/posix/atomic_page_file.h"

#include <cerrno>

#include <unistd.h>

namespace mp3tohtml {

IoStatus AtomicPageFile::open(std::string_view directory, std::string_view name) {
  const IoStatus opened = target_.open(root_, directory, name, -1, false);
  if (!opened) return opened;
  const IoStatus created = target_.createTemporary(temporary_);
  if (!created) abandon();
  return created;
}

IoStatus AtomicPageFile::commit() {
  if (!target_.hasTemporary()) return target_.failure(EBADF);
  if (::fdatasync(target_.temporary()) != 0) {
    // errno is read before abandon(), whose own system calls could overwrite it.
    const IoStatus failed = target_.failure(errno);
    abandon();
    return failed;
  }
  const IoStatus placed = target_.putInPlace();
  if (!placed) {
    abandon();
    return placed;
  }
  ::fsync(target_.directory());  // the rename itself; a failure here loses nothing already written
  target_.close();
  return {};
}

}  // namespace mp3tohtml
