// Workers under a real limit on threads: a user's RLIMIT_NPROC, which the kernel enforces for
// anyone but root, so each case runs in a child that has become a user made for the test. The
// threads started wait until every start is through, so that each one holds its place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <thread>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/system_user.h"
#include "threads/workers.h"

namespace mp3tohtml {
namespace {

// The threads of this process, each of which counts against the user's limit.
unsigned threadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return static_cast<unsigned>(std::stoul(line.substr(8)));
  }
  return 0;
}

// Becomes `user` and lets it start `room` more threads (any number when none is given).
bool becomeWithRoom(const testing::SystemUser& user, std::optional<unsigned> room) {
  if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid()) != 0 || ::setuid(user.uid()) != 0) return false;
  if (!room) return true;
  const rlim_t most = threadsNow() + *room;
  const rlimit limit{most, most};
  return ::setrlimit(RLIMIT_NPROC, &limit) == 0;
}

struct LimitCase {
  const char* name;
  std::optional<unsigned> room;
  bool alongside;  // runAlongside on `asked` threads, the caller's among them; Workers::start otherwise
  unsigned asked;
  unsigned ran;  // what the call says, and how many ran the job
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

constexpr int kRan = 0;
constexpr int kNotBecome = 1;
constexpr int kWrongCount = 2;
constexpr int kWrongRuns = 3;
constexpr int kLeftHeld = 4;

int startUnder(const testing::SystemUser& user, const LimitCase& c) {
  if (!becomeWithRoom(user, c.room)) return kNotBecome;
  std::atomic<unsigned> ran{0};
  std::latch started(1);
  unsigned said = 0;
  if (c.alongside) {
    const std::thread::id caller = std::this_thread::get_id();
    // The caller runs the job once every worker is started.
    said = runAlongside(c.asked, [&] {
      ++ran;
      if (std::this_thread::get_id() == caller) started.count_down();
      started.wait();
    });
  } else {
    Workers workers;
    said = workers.start(c.asked, [&] {
      ++ran;
      started.wait();
    });
    started.count_down();
    workers.join();
    if (!workers.empty()) return kLeftHeld;
  }
  if (said != c.ran) return kWrongCount;
  return ran == c.ran ? kRan : kWrongRuns;
}

class WorkersLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(WorkersLimitTest, StartsWhatTheLimitLeavesAndSaysHowMany) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a user whose thread limit the kernel enforces";
  const LimitCase& c = GetParam();
  const testing::SystemUser user("workers");
  // ThreadSanitizer's own thread, which a child of a process that never started one starts beside
  // its first, is then running before the child counts its threads.
  std::thread([] {}).join();
  const std::optional<int> status = testing::inChild([&] { return startUnder(user, c); }, std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "a thread was left waiting";
  EXPECT_EQ(*status, kRan) << "1: could not become the user, 2: the count said, 3: the jobs run, 4: threads held";
}

const LimitCase kLimits[] = {
    {"AsManyAsAsked", std::nullopt, false, 6, 6},
    {"FewerUnderALimit", 3, false, 8, 3},
    {"NoneUnderALimit", 0, false, 4, 0},
    {"AlongsideTheCaller", std::nullopt, true, 5, 5},
    {"AlongsideTheCallerUnderALimit", 3, true, 8, 4},
    {"AlongsideTheCallerAloneWithNoRoom", 0, true, 4, 1},
    {"AlongsideOnOneThreadStartsNone", std::nullopt, true, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Limits, WorkersLimitTest, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
