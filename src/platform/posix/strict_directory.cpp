/*
 * Walks a path down from the root directory, opening each component relative to the descriptor of
 * the one before. The path is first made absolute and split into names. At each step the entry
 * must be a real directory, and the one holding it must not be writable by group or others unless
 * it is sticky. The first failure ends the walk with a message; a full walk yields the device and
 * inode of the last directory.
 */
#include "platform/posix/strict_directory.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/file_descriptor.h"

namespace mp3tohtml {

namespace {

// The views point into the caller's text, which must outlive them. "/a//b/../c" gives a and c, and
// a ".." with nothing before it is dropped.
std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // Every component is checked to be no link, so ".." can be taken away by name.
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return names;
}

std::string refusal(const std::string& path, std::string_view component, std::string_view why) {
  return path + ": " + std::string(component) + " " + std::string(why) + " (refused with --strict-path)";
}

}  // namespace

CheckedTopDirectory checkTopDirectory(const std::string& path) {
  const auto refused = [](std::string why) { return CheckedTopDirectory{std::move(why), {}, {}}; };
  std::string walked;
  if (path.empty() || path.front() != '/') {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) return refused(errorText(path, errno));
    walked = here;
  }
  // For an absolute path walked is still empty, and the doubled slash at the front yields an empty
  // name, which is skipped.
  const std::string full = walked + "/" + path;
  const std::vector<std::string_view> names = componentsOf(full);

  // O_PATH: a link is opened as itself, and a directory without read permission can still be passed.
  FileDescriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!current.valid()) return refused(errorText(path, errno));
  struct stat above {};
  if (::fstat(current.get(), &above) != 0) return refused(errorText(path, errno));
  walked = "/";
  // Without names, as for "/", the loop is skipped and the root's own identity is returned.
  for (std::size_t i = 0; i < names.size(); ++i) {
    FileDescriptor next(::openat(current.get(), std::string(names[i]).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return refused(errorText(path, errno));
    struct stat status {};
    if (::fstat(next.get(), &status) != 0) return refused(errorText(path, errno));
    const std::string named = walked == "/" ? walked + std::string(names[i]) : walked + "/" + std::string(names[i]);
    if (S_ISLNK(status.st_mode)) return refused(refusal(path, named, "is a symbolic link"));
    if (!S_ISDIR(status.st_mode)) return refused(errorText(path, ENOTDIR));
    // Whoever may write the directory above may rename this one and put another in its place.
    const bool othersWrite = (above.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool keptForOwner = (above.st_mode & S_ISVTX) != 0;
    // Judges the directory holding the entry, so the last directory's own write bits are not
    // tested: above an entry, mode 1777 passes and 0775 is refused.
    if (othersWrite && !keptForOwner) return refused(refusal(path, walked, "may be written by other users"));
    // These three move together, so that above and walked describe the directory current holds.
    current = std::move(next);
    above = status;
    walked = named;
  }
  const DirectoryIdentity identity{static_cast<std::uint64_t>(above.st_dev), static_cast<std::uint64_t>(above.st_ino)};
  return CheckedTopDirectory{std::nullopt, identity, refusal(path, walked, "was replaced after it was checked")};
}

}  // namespace mp3tohtml
