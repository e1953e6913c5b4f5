#pragma once

#include <cstdint>

#include "ports/clock.h"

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

}  // namespace mp3tohtml
