#include "ports/file_system.h"

namespace mp3tohtml {

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace mp3tohtml
