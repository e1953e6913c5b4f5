#include "platform/posix/watched_start.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/descriptor_limit.h"

extern char** environ;

namespace mp3tohtml {

namespace {

// The middle child's exit statuses.
constexpr int kRunning = 0;
constexpr int kGaveUp = 1;
constexpr int kNotStarted = 2;

constexpr std::chrono::milliseconds kPoll{20};

// In the middle child: only what is safe between fork and exit.
[[noreturn]] void watch(char* const* argv, std::chrono::milliseconds wait) {
  ::setsid();
  restoreDescriptorLimit();
  // A watch blocks the signals it reads itself; the started program gets them as usual.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t started = 0;
  if (::posix_spawnp(&started, argv[0], &actions, nullptr, argv, environ) != 0) ::_exit(kNotStarted);
  for (auto left = wait; left > std::chrono::milliseconds(0); left -= kPoll) {
    int status = 0;
    const pid_t ended = ::waitpid(started, &status, WNOHANG);
    if (ended == started) ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kRunning : kGaveUp);
    if (ended < 0 && errno != EINTR) ::_exit(kRunning);
    const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(kPoll).count())};
    ::nanosleep(&pause, nullptr);
  }
  ::_exit(kRunning);  // it runs on, as init's child
}

}  // namespace

StartOutcome startWatched(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  if (argv.empty()) return StartOutcome::notStarted;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t middle = ::fork();
  if (middle < 0) return StartOutcome::notStarted;
  if (middle == 0) watch(args.data(), wait);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) return StartOutcome::running;
  }
  if (!WIFEXITED(status)) return StartOutcome::gaveUp;
  switch (WEXITSTATUS(status)) {
    case kRunning: return StartOutcome::running;
    case kNotStarted: return StartOutcome::notStarted;
    default: return StartOutcome::gaveUp;
  }
}

}  // namespace mp3tohtml
