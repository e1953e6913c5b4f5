#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ports/monotonic_clock.h"

namespace mp3tohtml {

// When the pages of changed directories are due: once a directory has been quiet for a while, so
// that a burst of changes costs one page, and at least every few seconds while changes keep
// coming, so that a directory that never rests still gets its page.
class ChangeSchedule {
 public:
  using TimePoint = MonotonicClock::TimePoint;
  static constexpr std::chrono::milliseconds kQuiet{250};
  static constexpr std::chrono::milliseconds kLongest{2000};

  // The directory `key` changed at `now`.
  void changed(std::uint64_t key, TimePoint now);
  void forget(std::uint64_t key) { pending_.erase(key); }
  void clear() { pending_.clear(); }
  bool empty() const { return pending_.empty(); }

  // The earliest moment any page is due; none while nothing changed.
  std::optional<TimePoint> nextDue() const;
  // The directories due at `now`, no longer pending.
  std::vector<std::uint64_t> takeDue(TimePoint now);

 private:
  struct Pending {
    TimePoint first;  // the first change since the last page
    TimePoint last;
    TimePoint due() const { return std::min(last + kQuiet, first + kLongest); }
  };
  std::unordered_map<std::uint64_t, Pending> pending_;
};

}  // namespace mp3tohtml
