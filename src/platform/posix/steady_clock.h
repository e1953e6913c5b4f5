#pragma once

#include "ports/monotonic_clock.h"

namespace mp3tohtml {

// The system's monotonic clock.
class SteadyClock final : public MonotonicClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace mp3tohtml
