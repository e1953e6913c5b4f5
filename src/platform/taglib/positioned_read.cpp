/*
 * Repeats pread until the size asked is filled, the file ends or an error other than an
 * interruption comes, so a short count stands for either.
 */
#include "platform/taglib/positioned_read.h"

#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

namespace mp3tohtml {

unsigned long readInto(int fd, unsigned long offset, char* into, unsigned long size) {
  unsigned long done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    // A signal came before any byte: the same range is asked again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<unsigned long>(got);
  }
  return done;
}

TagLib::ByteVector readAt(int fd, unsigned long offset, unsigned long size) {
  TagLib::ByteVector bytes(static_cast<unsigned>(size), '\0');
  // Cuts off the zeros that no byte replaced.
  bytes.resize(static_cast<unsigned>(readInto(fd, offset, bytes.data(), size)));
  return bytes;
}

}  // namespace mp3tohtml
