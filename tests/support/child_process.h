#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace mp3tohtml::testing {

struct ChildSetup {
  std::vector<std::string> environment;        // the whole environment of the child ("NAME=value")
  std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes; SIGXFSZ is then ignored
  bool unprivileged = false;                   // drop to uid/gid 65534 (with no supplementary groups) before exec
  std::string workingDirectory;
  bool rootNoticeKept = false;  // see withoutRootNotice
};

struct ChildResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with the setup and collects both output streams. Throws when the child
// cannot be prepared, so a test never passes because it could not run.
ChildResult runChild(const std::vector<std::string>& argv, const ChildSetup& setup);

// Runs `body` in a forked child process; its exit status (128 + the signal when one ended it), or
// nothing when it outlived the deadline and was killed.
std::optional<int> inChild(const std::function<int()>& body, std::chrono::seconds deadline);

// What every run of mp3tohtml by root says first on standard error.
inline constexpr std::string_view kRootNotice =
    "mp3tohtml: running as root: the pages will show the names and tags of files only root may read\n";

// err without the root notice it starts with, once, as the suite runs as root; the tests of the
// notice itself keep it.
inline std::string withoutRootNotice(std::string err) {
  if (::geteuid() == 0 && err.starts_with(kRootNotice)) err.erase(0, kRootNotice.size());
  return err;
}

// The environment a command-line test starts from: PATH, and the sanitizer settings of the suite.
std::vector<std::string> baseEnvironment();

}  // namespace mp3tohtml::testing
