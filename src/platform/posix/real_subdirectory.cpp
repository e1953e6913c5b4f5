/*
 * Opens a child directory relative to its parent's descriptor, retrying when a signal interrupts
 * the call.
 */
#include "platform/posix/real_subdirectory.h"

#include <cerrno>

#include <fcntl.h>

namespace mp3tohtml {

int openRealSubdirectory(int parent, const char* name) {
  int fd = -1;
  do {
    // O_NOFOLLOW looks at the last component only, so name must be a single one.
    fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace mp3tohtml
