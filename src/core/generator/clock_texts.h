#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ports/clock.h"

namespace mp3tohtml {

// A length of play: "m:ss" below an hour, "h:mm:ss" from one on.
void appendPlayTime(std::string& out, int seconds);

// A moment given in seconds since 1970, in UTC, to the minute.
struct UtcMinute {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
};

// Absent for a moment before the year 1 or after 9999, which no date of a page can name.
std::optional<UtcMinute> utcMinuteOf(std::int64_t seconds);

// "2026-12-22T14:03Z", as a time element's datetime takes it.
void appendMachineTime(std::string& out, const UtcMinute& when);
// "2026-12-22 14:03 UTC".
void appendShownUtcTime(std::string& out, const UtcMinute& when);

// The clock's time as a page's creation line shows it.
std::string formatDate(const DateTime& when);  // mm-dd-yyyy
std::string formatTime(const DateTime& when);  // hh:mm:ss, 24-hour

}  // namespace mp3tohtml
