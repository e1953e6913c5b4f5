#include "platform/posix/xdg_open_shell.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/descriptor_limit.h"
#include "platform/posix/error_text.h"

extern char** environ;

namespace mp3tohtml {

// Double fork: the opener outlives us without ever being our zombie. The middle child's exit
// status is posix_spawnp's error number, 0 once the opener runs.
void XdgOpenShell::launchDetached(const std::string& argument) {
  startFailure_.clear();
  const pid_t child = ::fork();
  if (child < 0) {
    startFailure_ = systemMessage(errno);
    return;
  }
  if (child == 0) {
    ::setsid();
    restoreDescriptorLimit();
    // A watch blocks the signals it reads itself; the desktop's programs get them as usual.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Our standard output carries the program's own result line only.
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    char* const argv[] = {program.data(), const_cast<char*>(argument.c_str()), nullptr};
    pid_t opener = 0;
    const int failed = ::posix_spawnp(&opener, "xdg-open", &actions, nullptr, argv, environ);
    ::_exit(failed & 0xFF);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  if (!WIFEXITED(status)) {
    startFailure_ = "stopped by a signal";
  } else if (WEXITSTATUS(status) != 0) {
    startFailure_ = systemMessage(WEXITSTATUS(status));
  }
}

bool XdgOpenShell::openFile(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  launchDetached(error ? std::string(path) : absolute.lexically_normal().string());
  return startFailure_.empty();
}

void XdgOpenShell::openUrl(std::string_view url) { launchDetached(std::string(url)); }

}  // namespace mp3tohtml
