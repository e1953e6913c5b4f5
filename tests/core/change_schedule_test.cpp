/*
 * Replays change times against a ChangeSchedule and checks when pages fall due: 250 ms after the
 * last change, but no later than 2000 ms after the first change since the last page. The times are
 * made up, so no clock is read and nothing sleeps. The parameterised cases follow a single
 * directory through pagesFor; the last test calls the schedule directly with several keys.
 */
#include "watch/change_schedule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace mp3tohtml {
namespace {

using std::chrono::milliseconds;
using TimePoint = ChangeSchedule::TimePoint;

TimePoint at(int ms) { return TimePoint(milliseconds(ms)); }

struct ScheduleCase {
  const char* name;
  std::vector<int> changes;  // ms, of one directory
  std::vector<int> pages;    // ms at which its page is due, in order
};

void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << c.name; }

// Drives the schedule as the watch does: changes at their times, pages taken whenever one is due.
std::vector<int> pagesFor(const std::vector<int>& changes) {
  ChangeSchedule schedule;
  std::vector<int> pages;
  std::size_t next = 0;
  for (;;) {
    const std::optional<TimePoint> due = schedule.nextDue();
    // A change at exactly the due time waits until the page is taken: with changes at 0 and 250,
    // the first page comes at 250 and the second change leads to one at 500.
    if (next < changes.size() && (!due || at(changes[next]) < *due)) {
      schedule.changed(7, at(changes[next++]));
      continue;
    }
    if (!due) return pages;
    // Taking a page must also clear its due time, or nextDue would give the same time again and
    // the loop would not end.
    for (const std::uint64_t key : schedule.takeDue(*due)) {
      EXPECT_EQ(key, 7u);
      pages.push_back(static_cast<int>(std::chrono::duration_cast<milliseconds>(due->time_since_epoch()).count()));
    }
  }
}

std::vector<int> every(int step, int until) {
  std::vector<int> times;
  for (int t = 0; t <= until; t += step) times.push_back(t);
  return times;
}

class ChangeScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ChangeScheduleTest, PagesAreDueWhenQuietAndAtLeastEveryTwoSeconds) {
  EXPECT_EQ(pagesFor(GetParam().changes), GetParam().pages);
}

// In the stream, changes 100 ms apart never leave 250 ms of quiet, so the two-second limit gives
// 2000 and 4000; the last change at 4500 gives 4750.
INSTANTIATE_TEST_SUITE_P(Changes, ChangeScheduleTest,
                         ::testing::Values(ScheduleCase{"OneChange", {0}, {250}},
                                           ScheduleCase{"ABurstCostsOnePage", {0, 10, 20, 240, 480}, {730}},
                                           ScheduleCase{"QuietJustLongEnough", {0, 250}, {250, 500}},
                                           ScheduleCase{
                                               "AStreamGetsAPageEveryTwoSeconds", every(100, 4500), {2000, 4000, 4750}},
                                           ScheduleCase{"ChangesAfterAPageStartAnew", {0, 300, 320}, {250, 570}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeScheduleTest, DirectoriesAreDueOnTheirOwnAndForgottenOnesNever) {
  ChangeSchedule schedule;
  schedule.changed(1, at(0));
  schedule.changed(2, at(100));
  schedule.changed(3, at(100));
  schedule.forget(3);
  // Key 1 is due at 0 + 250, so 249 takes nothing and 250 is enough. Key 2, due at 350, is still
  // handed out when asked for late, at 400.
  EXPECT_EQ(schedule.nextDue(), at(250));
  EXPECT_EQ(schedule.takeDue(at(249)), std::vector<std::uint64_t>{});
  EXPECT_EQ(schedule.takeDue(at(250)), std::vector<std::uint64_t>{1});
  EXPECT_EQ(schedule.nextDue(), at(350));
  EXPECT_EQ(schedule.takeDue(at(400)), std::vector<std::uint64_t>{2});
  EXPECT_TRUE(schedule.empty());
  EXPECT_EQ(schedule.nextDue(), std::nullopt);
}

}  // namespace
}  // namespace mp3tohtml
