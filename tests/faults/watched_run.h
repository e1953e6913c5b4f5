#pragma once

// A command-line run that the test can watch and stop: the child's pid, its page being written,
// a deadline after which it is killed, so a hang fails the test instead of holding the suite.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"

namespace mp3tohtml::testing {

struct WatchedOutcome {
  bool timedOut = false;
  bool exited = false;
  int exitCode = -1;
  int signal = 0;  // the signal that ended it, when it did not exit
  std::string out;
  std::string err;
};

class WatchedRun {
 public:
  // Starts argv[0] with the suite's environment, `extraEnvironment` added or put in place of the
  // suite's variables of the same names, output to memory files.
  // A fileSizeLimit sets RLIMIT_FSIZE with SIGXFSZ ignored, so writes past it fail with EFBIG.
  // A descriptorLimit sets RLIMIT_NOFILE, soft and hard.
  explicit WatchedRun(const std::vector<std::string>& argv, std::vector<std::string> extraEnvironment = {},
                      std::optional<rlim_t> fileSizeLimit = std::nullopt,
                      std::optional<rlim_t> descriptorLimit = std::nullopt) {
    out_ = ::memfd_create("out", MFD_CLOEXEC);
    err_ = ::memfd_create("err", MFD_CLOEXEC);
    if (out_ < 0 || err_ < 0) throw std::runtime_error("memfd_create failed");
    std::vector<std::string> environment;
    for (const std::string& variable : baseEnvironment()) {
      const std::string name = variable.substr(0, variable.find('=') + 1);
      if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                       [&](const std::string& extra) { return extra.starts_with(name); })) {
        environment.push_back(variable);
      }
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(out_, 1);
      ::dup2(err_, 2);
      if (fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes fail instead of killing
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      if (descriptorLimit) {
        const rlimit limit{*descriptorLimit, *descriptorLimit};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
      }
      ::execve(args[0], args.data(), env.data());
      ::_exit(127);
    }
  }
  ~WatchedRun() {
    if (!done_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  WatchedRun(const WatchedRun&) = delete;
  WatchedRun& operator=(const WatchedRun&) = delete;

  pid_t pid() const { return pid_; }

  // How far the child has written the page it is making in `directory` (a canonical path): the
  // largest offset of its descriptors on files there (the page is the only one it writes; the
  // files it reads are read at positions, which leaves their offsets at 0).
  std::optional<std::uint64_t> pageOffset(const std::string& directory) const {
    const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::uint64_t> offset;
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      char target[4096];
      const ssize_t n = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      const std::string link(target, static_cast<std::size_t>(n));
      if (link.rfind(directory + "/", 0) != 0 || link.size() == directory.size() + 1) continue;
      std::ifstream info("/proc/" + std::to_string(pid_) + "/fdinfo/" + entry->d_name);
      std::string key;
      std::uint64_t pos = 0;
      if (info >> key >> pos && key == "pos:" && (!offset || pos > *offset)) offset = pos;
    }
    ::closedir(dir);
    return offset;
  }

  // What the child has written so far.
  std::string outSoFar() const { return readAll(out_); }
  std::string errSoFar() const { return withoutRootNotice(readAll(err_)); }

  bool running() {
    if (done_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    record(status);
    return false;
  }

  void kill(int signal) { ::kill(pid_, signal); }

  // Waits for the end, killing the child once the deadline has passed.
  WatchedOutcome wait(std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (running()) {
      if (std::chrono::steady_clock::now() > until) {
        outcome_.timedOut = true;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        record(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome_.out = readAll(out_);
    outcome_.err = withoutRootNotice(readAll(err_));
    return outcome_;
  }

 private:
  void record(int status) {
    done_ = true;
    outcome_.exited = WIFEXITED(status);
    outcome_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  static std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool done_ = false;
  WatchedOutcome outcome_;
};

// A run killed at the moment `reached` first held, or else why none was.
struct KilledRun {
  bool killed = false;
  WatchedOutcome outcome;  // the killed run's; else that of a run that failed by itself, or of the last
};

// Starts runs with `start` (which puts back first what the test needs) and kills one with SIGKILL
// as soon as `reached` holds of it. The poll can be kept off the CPU while a run writes its last
// bytes: a run that ends first, or that the kill reaches only once it ended, tells nothing of a
// kill, so another is started, `attempts` in all.
template <typename Start, typename Reached>
KilledRun killWhenReached(int attempts, Start start, Reached reached) {
  KilledRun result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::unique_ptr<WatchedRun> run = start();
    bool killed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!killed && run->running() && std::chrono::steady_clock::now() < until) {
      if (reached(*run)) {
        run->kill(SIGKILL);
        killed = true;
      }
    }
    result.outcome = run->wait(std::chrono::seconds(20));
    result.killed = killed && !result.outcome.exited;
    if (result.killed || result.outcome.exitCode != 0) return result;
  }
  return result;
}

}  // namespace mp3tohtml::testing
