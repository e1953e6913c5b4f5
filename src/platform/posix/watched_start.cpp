#include "platform/posix/watched_start.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/session_spawn.h"

namespace mp3tohtml {

namespace {

constexpr std::chrono::milliseconds kPoll{20};

// In the middle child: only what is safe between fork and exit. The outcome goes back through
// `report`: the middle's exit status could be reaped first by another part of the process.
[[noreturn]] void tell(int report, StartOutcome outcome) {
  const char byte = static_cast<char>(outcome);
  while (::write(report, &byte, 1) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

[[noreturn]] void watch(char* const* argv, std::chrono::milliseconds wait, int report) {
  // No handler of the parent's may reap the started program before we see how it ended.
  ::signal(SIGCHLD, SIG_DFL);
  pid_t started = 0;
  if (spawnInOwnSession(started, argv) != 0) tell(report, StartOutcome::notStarted);
  for (auto left = wait; left > std::chrono::milliseconds(0); left -= kPoll) {
    int status = 0;
    const pid_t ended = ::waitpid(started, &status, WNOHANG);
    if (ended == started) {
      tell(report, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? StartOutcome::running : StartOutcome::gaveUp);
    }
    if (ended < 0 && errno != EINTR) tell(report, StartOutcome::running);
    const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(kPoll).count())};
    ::nanosleep(&pause, nullptr);
  }
  tell(report, StartOutcome::running);  // it runs on, as init's child
}

}  // namespace

StartOutcome startWatched(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  if (argv.empty()) return StartOutcome::notStarted;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return StartOutcome::notStarted;
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return StartOutcome::notStarted;
  }
  if (middle == 0) {
    ::close(report[0]);
    watch(args.data(), wait, report[1]);
  }
  ::close(report[1]);
  char byte = static_cast<char>(StartOutcome::running);  // a middle that died untold: nothing to say
  while (::read(report[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return static_cast<StartOutcome>(byte);
}

}  // namespace mp3tohtml
