/*
 * Keeps the first and last change time of each key and works out from them, on request, when it is
 * due; no timer runs here.
 */
#include "watch/change_schedule.h"

#include <algorithm>

namespace mp3tohtml {

void ChangeSchedule::changed(std::uint64_t key, TimePoint now) {
  const auto [at, added] = pending_.try_emplace(key, Pending{now, now});
  // A known key keeps its first time: changes every 100 ms from 0 to 1900 are due at 2000, not
  // 2150.
  if (!added) at->second.last = std::max(at->second.last, now);
}

std::optional<ChangeSchedule::TimePoint> ChangeSchedule::nextDue() const {
  std::optional<TimePoint> next;
  for (const auto& [key, pending] : pending_) {
    if (!next || pending.due() < *next) next = pending.due();
  }
  return next;
}

std::vector<std::uint64_t> ChangeSchedule::takeDue(TimePoint now) {
  std::vector<std::uint64_t> due;
  for (auto at = pending_.begin(); at != pending_.end();) {
    if (at->second.due() <= now) {
      due.push_back(at->first);
      at = pending_.erase(at);
    } else {
      ++at;
    }
  }
  return due;
}

}  // namespace mp3tohtml
