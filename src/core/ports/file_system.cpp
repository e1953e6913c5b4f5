/*
 * Joins directory and file names into paths, and lists a directory through a handle held just for
 * the call.
 */
#include "ports/file_system.h"

namespace mp3tohtml {

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  // The empty test guards back(), so an empty directory with "a" gives "/a".
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

ListResult listFilesIn(FileSystem& files, std::string_view path) {
  DirectoryOpening opened = files.openDirectory(path);
  if (!opened.directory) return ListResult{{}, std::move(opened.error)};
  return opened.directory->listFiles();
}

}  // namespace mp3tohtml
