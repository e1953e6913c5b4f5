#pragma once

#include <cstdint>

#include "ports/clock.h"
#include "ports/monotonic_clock.h"

namespace mp3tohtml {

// Local time now.
class SystemClock final : public Clock {
 public:
  DateTime now() override;
  DateTime utcNow() override;
};

// A pinned instant shown in UTC (SOURCE_DATE_EPOCH), so pages can be reproduced byte for byte.
class FixedUtcClock final : public Clock {
 public:
  explicit FixedUtcClock(std::int64_t secondsSinceEpoch) : seconds_(secondsSinceEpoch) {}
  DateTime now() override;
  DateTime utcNow() override { return now(); }

 private:
  std::int64_t seconds_;
};

// The system's monotonic clock, for the waits of a watch: a change of the time of day moves none.
class SteadyClock final : public MonotonicClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace mp3tohtml
