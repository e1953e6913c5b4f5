#pragma once

#include <chrono>

namespace mp3tohtml {

// Time that only goes forward, for how long ago something happened.
class MonotonicClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~MonotonicClock() = default;
  virtual TimePoint now() = 0;
};

}  // namespace mp3tohtml
