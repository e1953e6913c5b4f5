#include "platform/posix/descriptor_limit.h"

#include <sys/resource.h>

namespace mp3tohtml {

namespace {

// What a process gets when the limit cannot be read: the usual default.
constexpr std::size_t kAssumed = 1024;

rlimit before{RLIM_INFINITY, RLIM_INFINITY};  // infinite: never raised

}  // namespace

std::size_t raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kAssumed;
  // An unlimited hard limit is refused by the kernel for descriptors: the soft one stays then.
  if (limit.rlim_cur < limit.rlim_max && limit.rlim_max != RLIM_INFINITY) {
    const rlimit raised{limit.rlim_max, limit.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0 && before.rlim_cur == RLIM_INFINITY) before = limit;
  }
  return descriptorLimit();
}

std::size_t descriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kAssumed;
  return static_cast<std::size_t>(limit.rlim_cur);
}

void restoreDescriptorLimit() {
  if (before.rlim_cur != RLIM_INFINITY) ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace mp3tohtml
