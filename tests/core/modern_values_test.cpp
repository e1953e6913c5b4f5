// The modern page's lengths and dates, as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "generator/clock_texts.h"

namespace mp3tohtml {
namespace {

// Minutes stand unpadded until there is a whole hour, then take two digits: 599 is 9:59, while
// 36061 = 10 * 3600 + 60 + 1 is 10:01:01.
TEST(PlayTimeTest, MinutesBelowAnHourHoursFromOne) {
  const std::pair<int, const char*> cases[] = {
      {0, "0:00"}, {9, "0:09"}, {60, "1:00"}, {599, "9:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"},
  };
  for (const auto& [seconds, text] : cases) {
    std::string out;
    appendPlayTime(out, seconds);
    EXPECT_EQ(out, text) << seconds;
  }
}

// Against Python's datetime.utcfromtimestamp: the epoch, a second before it, a leap day.
TEST(UtcMinuteTest, MomentsAreUtcToTheMinute) {
  // Seconds are dropped downwards, not towards zero: -1 falls in 23:59 of the day before, where
  // truncation would give 00:00 of the epoch day.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00Z"},
      {-1, "1969-12-31T23:59Z"},
      {951782400, "2000-02-29T00:00Z"},
      {951868799, "2000-02-29T23:59Z"},
      {1798000000, "2026-12-23T04:26Z"},
      {-62135596800, "0001-01-01T00:00Z"},
      {253402300799, "9999-12-31T23:59Z"},
  };
  for (const auto& [seconds, text] : cases) {
    const std::optional<UtcMinute> when = utcMinuteOf(seconds);
    // Must stop the test on an empty result, since the optional is dereferenced below.
    ASSERT_TRUE(when) << seconds;
    std::string out;
    appendMachineTime(out, *when);
    EXPECT_EQ(out, text) << seconds;
  }
  std::string shown;
  appendShownUtcTime(shown, *utcMinuteOf(1798000000));
  EXPECT_EQ(shown, "2026-12-23 04:26 UTC");
}

TEST(UtcMinuteTest, YearsOutsideFourDigitsAreNone) {
  // One second beyond each end accepted above; the 64-bit extremes follow.
  EXPECT_FALSE(utcMinuteOf(-62135596801));
  EXPECT_FALSE(utcMinuteOf(253402300800));
  EXPECT_FALSE(utcMinuteOf(std::numeric_limits<std::int64_t>::min()));
  EXPECT_FALSE(utcMinuteOf(std::numeric_limits<std::int64_t>::max()));
}

}  // namespace
}  // namespace mp3tohtml
