/*
 * Holds descriptors open until the process reaches its own limit, then hands a few back.
 */
#include "support/taken_descriptors.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mp3tohtml::testing {

TakenDescriptors::TakenDescriptors(int leftFree) {
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // EMFILE, the limit of this process, is the expected end; another error throws.
      if (errno != EMFILE) throw std::runtime_error("cannot take descriptors");
      break;
    }
    taken_.push_back(fd);
  }
  // With 10 taken and leftFree 2, 8 stay held; with only 1 taken, that one is freed and the loop
  // ends.
  for (int i = 0; i < leftFree && !taken_.empty(); ++i) {
    ::close(taken_.back());
    taken_.pop_back();
  }
}

TakenDescriptors::~TakenDescriptors() {
  for (const int fd : taken_) ::close(fd);
}

bool limitDescriptors(unsigned long limit) {
  const rlimit lowered{limit, limit};
  return ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

}  // namespace mp3tohtml::testing
