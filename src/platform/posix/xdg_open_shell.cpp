/*
 * Hands a file or an address to xdg-open and keeps the reason when that could not be started. Both
 * public calls go through launchDetached, which leaves its result in startFailure_: openFile turns
 * it into a bool, while a caller of openUrl has to ask startFailure().
 */
#include "platform/posix/xdg_open_shell.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/session_spawn.h"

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
    std::string program = "xdg-open";
    char* const argv[] = {program.data(), const_cast<char*>(argument.c_str()), nullptr};
    pid_t opener = 0;
    const int failed = spawnInOwnSession(opener, argv);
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
  // Normalizing makes "/music//a.mp3" into "/music/a.mp3" by the text alone, without following
  // links; when no absolute name can be had, the path goes out as given.
  launchDetached(error ? std::string(path) : absolute.lexically_normal().string());
  return startFailure_.empty();
}

void XdgOpenShell::openUrl(std::string_view url) { launchDetached(std::string(url)); }

}  // namespace mp3tohtml
