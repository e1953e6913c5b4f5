#pragma once

namespace mp3tohtml {

struct DateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;     // local time, unless the clock is pinned
  virtual DateTime utcNow() = 0;  // the same moment in UTC
};

}  // namespace mp3tohtml
