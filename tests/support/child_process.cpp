/*
 * Starts child processes for tests: either a program with chosen arguments, environment and
 * limits, or a function in a fork of the test itself. For a program, the settings are applied
 * between fork and execve, so the test process keeps its own. A step that fails there writes its
 * reason to the child's standard error and exits with 126, which the parent turns into an
 * exception carrying that text. The parent drains both output pipes to their end before it waits
 * for the exit status. A forked function gets no pipes and is polled against a deadline instead.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mp3tohtml::testing {

namespace {

constexpr uid_t kNobody = 65534;

// Saves errno first, since building the text may change it. Leaves through _exit, so the forked
// copy runs none of the parent's exit handlers.
[[noreturn]] void die(int report, const char* what) {
  const int error = errno;
  const std::string text = std::string(what) + ": " + std::strerror(error) + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(report, text.data(), text.size());
  ::_exit(126);
}

// Polls both pipes together: reading one to its end first could block for good while the child
// waits for room in the other. Closes each descriptor when its stream ends.
void readBoth(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::optional<int> inChild(const std::function<int()>& body, std::chrono::seconds deadline) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ::_exit(body());
  const auto until = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by SIGABRT (6) gives 134.
  return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>(128 + WTERMSIG(status));
}

std::vector<std::string> baseEnvironment() {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

ChildResult runChild(const std::vector<std::string>& argv, const ChildSetup& setup) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipes' own descriptors out of the program; the dup2 copies on 1 and 2
  // do not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : setup.environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, STDIN_FILENO);
    if (devnull > STDERR_FILENO) ::close(devnull);  // the program starts with 0, 1 and 2 open only
    if (!setup.workingDirectory.empty() && ::chdir(setup.workingDirectory.c_str()) != 0) die(STDERR_FILENO, "chdir");
    if (setup.fileSizeLimit) {
      // The write then fails with EFBIG instead of the signal ending the process.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) die(STDERR_FILENO, "setrlimit");
    }
    if (setup.unprivileged) {
      // Groups go before the user: once the uid is no longer root's, the process may not change
      // them.
      if (::setgroups(0, nullptr) != 0) die(STDERR_FILENO, "setgroups");
      if (::setresgid(kNobody, kNobody, kNobody) != 0) die(STDERR_FILENO, "setresgid");
      if (::setresuid(kNobody, kNobody, kNobody) != 0) die(STDERR_FILENO, "setresuid");
      if (::geteuid() != kNobody) die(STDERR_FILENO, "still privileged");
    }
    ::execve(args[0], args.data(), env.data());
    die(STDERR_FILENO, "execve");
  }
  ::close(out[1]);
  ::close(err[1]);
  ChildResult result;
  // Needs the parent's write ends closed first, or end of file would never come.
  readBoth(out[0], err[0], result.out, result.err);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.exitCode == 126) throw std::runtime_error("child could not be prepared: " + result.err);
  if (!setup.unprivileged && !setup.rootNoticeKept) result.err = withoutRootNotice(std::move(result.err));
  return result;
}

}  // namespace mp3tohtml::testing
