#include "platform/sqlite/cache_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/file_descriptor.h"

namespace mp3tohtml {

namespace {

CacheFailure unusable(std::string reason) { return {CacheTrouble::unusable, std::move(reason)}; }
CacheFailure unsafe(std::string reason) { return {CacheTrouble::unsafe, std::move(reason)}; }

// The directories up to path's file, each made 0700 when missing (as a cache's place is made);
// the system's error and the directory it stopped at, when one could not be made.
std::pair<int, std::string> makeDirectoriesFor(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return {errno, directory};
  }
  return {0, {}};
}

// SQLite takes up a log it finds beside the file: one another user put there would be read.
// In a directory that others may write, one could come between this look and SQLite's open.
std::optional<CacheFailure> checkPlace(const std::string& directory) {
  struct stat place {};
  if (::stat(directory.c_str(), &place) != 0) return unusable(systemMessage(errno));
  if ((place.st_uid != ::geteuid() && place.st_uid != 0) || (place.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return unsafe("in a directory that other users may write");
  }
  return std::nullopt;
}

// Why a file of the cache may hold what another user wrote, and so facts no file of the user's has.
const char* unsafeCacheFile(const struct stat& status) {
  if (status.st_uid != ::geteuid()) return "owned by another user";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
  return nullptr;
}

// The -wal and -shm beside the file, as they are found.
std::optional<CacheFailure> checkBeside(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm"}) {
    struct stat beside {};
    if (::lstat((path + suffix).c_str(), &beside) != 0) continue;
    const char* unsafeBeside = S_ISREG(beside.st_mode) ? unsafeCacheFile(beside) : "not a regular file";
    if (unsafeBeside != nullptr) return unsafe(std::string(suffix + 1) + " file: " + unsafeBeside);
  }
  return std::nullopt;
}

// The mode of a file of the cache's that no other user may read: what the user allows themselves
// stays as it is (one made read-only stays so).
mode_t theirsAlone(mode_t mode) { return mode & 0700; }

// The -wal and -shm beside the file, as they are opened, made the user's alone.
std::optional<CacheFailure> ownBeside(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm"}) {
    const int beside = ::open((path + suffix).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (beside < 0) continue;
    const FileDescriptor besideFile(beside);
    struct stat opened {};
    if (::fstat(beside, &opened) != 0 || !S_ISREG(opened.st_mode) || unsafeCacheFile(opened) != nullptr) {
      return unsafe(std::string(suffix + 1) + " file: replaced while it was looked at");
    }
    const mode_t wanted = theirsAlone(opened.st_mode);
    if ((opened.st_mode & 07777) != wanted && ::fchmod(beside, wanted) != 0) return unusable(systemMessage(errno));
  }
  return std::nullopt;
}

// The file opened at fd, `made` by this run or found, checked: a FIFO or a device would hold the
// run or feed it what is not a database.
std::optional<CacheFailure> ownOpened(const std::string& path, bool made, int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return unusable("not a regular file");
  if (const char* why = unsafeCacheFile(status)) return unsafe(why);
  if (std::optional<CacheFailure> failure = checkBeside(path)) return failure;
  // One that others may read (a file touched, or made under a loose umask) becomes the user's alone.
  const mode_t wanted = made ? 0600 : theirsAlone(status.st_mode);
  if ((status.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0) return unusable(systemMessage(errno));
  return ownBeside(path);
}

// Made here, so that a failure names the system's reason (SQLite tells the last of its tries).
// Only the user reads it, whatever the umask: it holds the tags of files that others may not
// read. SQLite gives its log and shared memory the file's mode. A refused cache leaves nothing
// behind, not even the empty file just made.
std::optional<CacheFailure> ownFile(const std::string& path) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  const bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
  if (fd < 0) return unusable(systemMessage(errno));
  const FileDescriptor file(fd);
  std::optional<CacheFailure> failure = ownOpened(path, made, fd);
  if (failure && made) ::unlink(path.c_str());
  return failure;
}

}  // namespace

std::optional<CacheFailure> readyCacheFile(const std::string& path, bool makeDirectories) {
  if (makeDirectories) {
    const auto [error, directory] = makeDirectoriesFor(path);
    if (error != 0) return unusable(errorText(directory, error));
  }
  // Looked at first, so that a cache refused for its place is not made there.
  if (std::optional<CacheFailure> failure = checkPlace(directoryOf(path))) return failure;
  return ownFile(path);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace mp3tohtml
