#pragma once

#include <taglib/tbytevector.h>

namespace mp3tohtml {

// Up to size bytes of the file open on fd from offset on, fewer at its end or on an error; the
// descriptor's own offset stays where it was.
TagLib::ByteVector readAt(int fd, unsigned long offset, unsigned long size);

// The same into `into`; the number of bytes read.
unsigned long readInto(int fd, unsigned long offset, char* into, unsigned long size);

}  // namespace mp3tohtml
