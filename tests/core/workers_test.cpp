// Workers under a real limit on threads: a user's RLIMIT_NPROC, which the kernel enforces for
// anyone but root, so each case runs in a child that has become a user made for the test. The
// threads started wait until every start is through, so that each one holds its place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <set>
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
  unsigned ran;         // what the call says, and how many ran the job
  bool pooled = false;  // the threads of a pool of 16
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
  WorkerPool pool(16);
  WorkerPool* const from = c.pooled ? &pool : nullptr;
  if (c.alongside) {
    const std::thread::id caller = std::this_thread::get_id();
    // The caller runs the job once every worker is started.
    said = runAlongside(
        c.asked,
        [&] {
          ++ran;
          if (std::this_thread::get_id() == caller) started.count_down();
          started.wait();
        },
        from);
  } else {
    Workers workers(from);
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
    {"FromAPool", std::nullopt, false, 6, 6, true},
    {"FromAPoolUnderALimit", 3, false, 8, 3, true},
    {"FromAPoolAlongsideTheCallerWithNoRoom", 0, true, 4, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Limits, WorkersLimitTest, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// Many owners in turn, as the directories of a tree are, share the pool's threads: the process
// gains no more threads than the pool holds.
TEST(WorkerPoolTest, OwnersInTurnReuseThePoolsThreads) {
  std::thread([] {}).join();  // ThreadSanitizer's own thread, which comes with the first, is there
  const unsigned before = threadsNow();
  WorkerPool pool(3);
  std::mutex mutex;
  std::set<std::thread::id> ran;
  for (int owner = 0; owner < 50; ++owner) {
    runAlongside(
        4,
        [&] {
          const std::lock_guard lock(mutex);
          ran.insert(std::this_thread::get_id());
        },
        &pool);
    Workers workers(&pool);
    workers.start(3, [&] {
      const std::lock_guard lock(mutex);
      ran.insert(std::this_thread::get_id());
    });
  }
  EXPECT_LE(pool.started(), 3u);
  EXPECT_LE(ran.size(), 4u);  // the caller's among them
  EXPECT_LE(threadsNow(), before + 3);
}

// A pool whose threads are all busy lends none: the owner does the work itself, and a thread
// given back serves the next owner.
TEST(WorkerPoolTest, ABusyPoolLendsNoneAndAFreedThreadServesTheNext) {
  WorkerPool pool(2);
  std::latch release(1);
  Workers busy(&pool);
  EXPECT_EQ(busy.start(5, [&] { release.wait(); }), 2u);
  Workers next(&pool);
  EXPECT_EQ(next.start(1, [] {}), 0u);
  release.count_down();
  busy.join();
  EXPECT_TRUE(busy.empty());
  std::atomic<int> ran{0};
  EXPECT_EQ(next.start(2, [&] { ++ran; }), 2u);
  next.join();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(pool.started(), 2u);
}

// A job lent to a pool's thread is asked to stop through its token, and may start more of its
// owner's; the owner's stop waits for them all.
TEST(WorkerPoolTest, AJobStopsThroughItsTokenAndMayStartMore) {
  WorkerPool pool(4);
  std::atomic<int> stopped{0};
  std::mutex mutex;
  Workers workers(&pool);
  const Workers::Job wait = [&](std::stop_token stop) {
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
    ++stopped;
  };
  std::latch more(1);
  workers.start(1, [&](std::stop_token stop) {
    {
      const std::lock_guard lock(mutex);
      workers.start(2, wait);
    }
    more.count_down();
    wait(stop);
  });
  more.wait();
  workers.stop();
  EXPECT_EQ(stopped, 3);
  EXPECT_TRUE(workers.empty());
}

}  // namespace
}  // namespace mp3tohtml
