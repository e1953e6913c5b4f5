#include "platform/posix/session_spawn.h"

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "platform/posix/descriptor_limit.h"

extern char** environ;

namespace mp3tohtml {

int spawnInOwnSession(pid_t& started, char* const* argv) {
  ::setsid();
  restoreDescriptorLimit();
  // A watch blocks the signals it reads itself; the started program gets them as usual.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // Our standard output carries the program's own result line only.
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  return ::posix_spawnp(&started, argv[0], &actions, nullptr, argv, environ);
}

}  // namespace mp3tohtml
