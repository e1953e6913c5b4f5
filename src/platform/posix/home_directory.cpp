/*
 * Takes the first source that gives an absolute path, so the result is never empty or relative.
 */
#include "platform/posix/home_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace mp3tohtml {

std::string userHomeDirectory(const char* home) {
  if (home != nullptr && home[0] == '/') return home;
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also gives 0, but with found null, so both are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/";
}

}  // namespace mp3tohtml
