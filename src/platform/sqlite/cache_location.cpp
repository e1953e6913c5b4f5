/*
 * Picks a base directory from two environment values given as arguments and appends the cache's
 * fixed subdirectory and file name.
 */
#include "platform/sqlite/cache_location.h"

#include <string_view>

#include "ports/file_system.h"

namespace mp3tohtml {

std::optional<std::string> defaultStreamFactsCachePath(const char* xdgCacheHome, const char* home) {
  std::string base;
  // An empty string fails the '/' test too.
  if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') {
    base = xdgCacheHome;
  } else if (home != nullptr && home[0] != '\0') {
    base = joinPath(home, ".cache");
  } else {
    return std::nullopt;
  }
  return joinPath(joinPath(base, "mp3tohtml"), "facts.sqlite3");
}

}  // namespace mp3tohtml
