#pragma once

#include <vector>

namespace mp3tohtml::testing {

// Takes every descriptor the process may still open (with /dev/null) but `leftFree`, for as long
// as it lives, so that the next opens after those fail with EMFILE. Use it under a low
// RLIMIT_NOFILE, in a child process.
class TakenDescriptors {
 public:
  explicit TakenDescriptors(int leftFree);
  ~TakenDescriptors();
  TakenDescriptors(const TakenDescriptors&) = delete;
  TakenDescriptors& operator=(const TakenDescriptors&) = delete;

 private:
  std::vector<int> taken_;
};

// Lowers this process's RLIMIT_NOFILE to `limit` (both soft and hard); false when it cannot.
bool limitDescriptors(unsigned long limit);

}  // namespace mp3tohtml::testing
