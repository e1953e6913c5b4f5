#pragma once

#include <string>

namespace mp3tohtml {

// The user's home directory: `home` (the HOME variable) when it names an absolute path, else the
// user database's entry for the real user, else "/".
std::string userHomeDirectory(const char* home);

}  // namespace mp3tohtml
