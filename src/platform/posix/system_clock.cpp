/*
 * Turns a count of seconds since the epoch, either the current one or a fixed one, into calendar
 * fields.
 */
#include "platform/posix/system_clock.h"

#include <ctime>

namespace mp3tohtml {

namespace {

// tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
DateTime fromTm(const std::tm& t) {
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace

DateTime SystemClock::now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  return fromTm(local);
}

DateTime SystemClock::utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  return fromTm(utc);
}

DateTime FixedUtcClock::now() {
  const std::time_t t = static_cast<std::time_t>(seconds_);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  return fromTm(utc);
}

}  // namespace mp3tohtml
