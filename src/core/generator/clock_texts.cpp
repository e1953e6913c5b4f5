/*
 * Turns second counts and calendar fields into text. For a UTC time, utcMinuteOf checks the range,
 * splits the seconds into whole days and a rest, and lets civilDate find the date;
 * appendMachineTime and appendShownUtcTime then build on the same date and hour pieces. The append
 * functions add to the string they are given without clearing it, while formatDate and formatTime
 * return new strings.
 */
#include "generator/clock_texts.h"

#include <cstdio>

namespace mp3tohtml {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The civil date of a day counted from 1970-01-01, by the proleptic Gregorian calendar: eras of
// 400 years (146,097 days) that start on a 1 March, so that the leap day ends each year.
UtcMinute civilDate(std::int64_t days) {
  const std::int64_t shifted = days + 719468;  // days from 0000-03-01
  // Division truncates toward zero, so a negative day is lowered first to round down: -1 gives era
  // -1, not 0.
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March span 153 days. For 1970-01-01, dayOfYear is 306, which gives month 10
  // from March, hence January, and day 1.
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  UtcMinute when;
  when.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  when.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February still belong to the year that began the March before, so they need one
  // more.
  when.year = yearOfEra + era * 400 + (when.month <= 2 ? 1 : 0);
  return when;
}

void appendDigits(std::string& out, std::int64_t number, int width) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(number));
  out.append(text, static_cast<std::size_t>(length));
}

void appendDate(std::string& out, const UtcMinute& when) {
  appendDigits(out, when.year, 4);
  out.push_back('-');
  appendDigits(out, when.month, 2);
  out.push_back('-');
  appendDigits(out, when.day, 2);
}

void appendHourMinute(std::string& out, const UtcMinute& when) {
  appendDigits(out, when.hour, 2);
  out.push_back(':');
  appendDigits(out, when.minute, 2);
}

}  // namespace

void appendPlayTime(std::string& out, int seconds) {
  if (seconds < 0) seconds = 0;
  const int hours = seconds / 3600;
  // 3725 seconds give 1:02:05, and 125 give 2:05.
  const int minutes = seconds / 60 % 60;
  if (hours > 0) {
    appendDigits(out, hours, 1);
    out.push_back(':');
    appendDigits(out, minutes, 2);
  } else {
    appendDigits(out, minutes, 1);
  }
  out.push_back(':');
  appendDigits(out, seconds % 60, 2);
}

std::optional<UtcMinute> utcMinuteOf(std::int64_t seconds) {
  // Past these the year has more than four digits, or none (and the arithmetic below could overflow).
  constexpr std::int64_t kEarliest = -62135596800;  // 0001-01-01T00:00Z
  constexpr std::int64_t kLatest = 253402300799;    // 9999-12-31T23:59:59Z
  if (seconds < kEarliest || seconds > kLatest) return std::nullopt;
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  // The remainder takes the sign of the seconds: -1 becomes 86399 on day -1, which is 1969-12-31
  // 23:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  UtcMinute when = civilDate(days);
  when.hour = static_cast<int>(rest / 3600);
  when.minute = static_cast<int>(rest / 60 % 60);
  return when;
}

void appendMachineTime(std::string& out, const UtcMinute& when) {
  appendDate(out, when);
  out.push_back('T');
  appendHourMinute(out, when);
  out.push_back('Z');
}

void appendShownUtcTime(std::string& out, const UtcMinute& when) {
  appendDate(out, when);
  out.push_back(' ');
  appendHourMinute(out, when);
  out.append(" UTC");
}

std::string formatDate(const DateTime& when) {
  // Widths are only minimums, but three ints of up to 11 characters, two dashes and the terminator
  // need 36 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", when.month, when.day, when.year);
  return text;
}

std::string formatTime(const DateTime& when) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.hour, when.minute, when.second);
  return text;
}

}  // namespace mp3tohtml
