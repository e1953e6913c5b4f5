#include "platform/posix/page_target.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/real_subdirectory.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

// A temporary name stays within NAME_MAX however long the page's name is.
constexpr std::size_t kNameKept = 200;
constexpr int kNameAttempts = 100;
// Bytes of a page written between the requests that the disk take them.
constexpr std::uint64_t kWritebackStep = 8u << 20;

std::string randomSuffix() {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string suffix;
  for (const unsigned char b : bytes) suffix.push_back(kLetters[b % kLetters.size()]);
  return suffix;
}

std::string hiddenPrefix(std::string_view name) {
  std::string prefix(".");
  prefix.append(name.substr(0, kNameKept));
  prefix += '.';
  return prefix;
}

// The name an unnamed temporary is linked under just before its rename: one name a page, longer
// than the random suffixes, so a later run can find one that a kill left between the two.
std::string linkedName(std::string_view name) { return hiddenPrefix(name) + "mp3tohtml"; }

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

IoStatus PageTarget::failure(int error) const { return IoStatus::failure(errorText(targetPath_, error)); }

IoStatus PageTarget::open(std::string_view root, std::string_view directory, std::string_view name, int heldDirectory,
                          bool deferRefusal) {
  abandon();
  name_ = name;
  targetPath_ = joinPath(directory, name);
  // No valid file name, and "/", "." or ".." would reach outside the directory's own entries.
  if (name.empty() || name.find('/') != std::string_view::npos) return failure(EINVAL);
  if (name == "." || name == "..") return failure(EISDIR);

  directoryFd_ = heldDirectory >= 0 ? ::fcntl(heldDirectory, F_DUPFD_CLOEXEC, 0) : openDirectory(root, directory);
  if (directoryFd_ < 0) return IoStatus::failure(errorText(directory, errno));
  const IoStatus judged = judge();
  if (!judged || (refusal_ != 0 && !deferRefusal)) {
    const IoStatus failed = judged ? failure(refusal_) : judged;
    close();
    return failed;
  }
  removeLeftover();
  return {};
}

// Below the confining root, each name on the way down must be a real directory: a symlink
// there, put in after the tree was listed, could lead anywhere.
int PageTarget::openDirectory(std::string_view root, std::string_view directory) const {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  const std::string path(directory);
  if (root.empty() || directory == root) return ::open(path.c_str(), kFlags);
  std::string_view below(directory);
  const bool under = below.starts_with(root) && (root.back() == '/' || below[root.size()] == '/');
  if (!under) {
    errno = EXDEV;
    return -1;
  }
  below.remove_prefix(root.size());
  int fd = ::open(std::string(root).c_str(), kFlags);
  while (fd >= 0) {
    const std::size_t start = below.find_first_not_of('/');
    if (start == std::string_view::npos) return fd;
    below.remove_prefix(start);
    const std::string name(below.substr(0, std::min(below.find('/'), below.size())));
    below.remove_prefix(name.size());
    int next = -1;
    if (name == "." || name == "..") {
      errno = EXDEV;
    } else {
      next = openRealSubdirectory(fd, name.c_str());
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = next;
  }
  return fd;
}

IoStatus PageTarget::judge() {
  struct stat target {};
  regular_ = false;
  keepMode_ = false;
  absent_ = false;
  refusal_ = 0;
  if (::fstatat(directoryFd_, name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
    absent_ = errno == ENOENT;
    if (absent_) return {};
    return failure(errno);
  }
  if (S_ISLNK(target.st_mode)) return {};  // the link itself is replaced; what it names is left alone
  if (S_ISDIR(target.st_mode)) return failure(EISDIR);
  // A page the user may not write is not replaced behind their back.
  if (::faccessat(directoryFd_, name_.c_str(), W_OK, 0) != 0) refusal_ = errno;
  if (S_ISREG(target.st_mode)) {
    regular_ = true;
    keepMode_ = target.st_uid == ::geteuid();
    mode_ = target.st_mode & 0664;
    group_ = target.st_gid;
  }
  return {};
}

IoStatus PageTarget::createTemporary(Temporary temporary) {
  if (directoryFd_ < 0) return failure(EBADF);
  if (refusal_ != 0) return failure(refusal_);
  // An unnamed file in the directory: a run that dies leaves nothing behind.
  written_ = sentTo_ = 0;
  if (temporary == Temporary::unnamedFirst) fd_ = ::openat(directoryFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = temporary == Temporary::unnamedFirst ? errno : EOPNOTSUPP;
    // ext4 refuses an unnamed file in a removed directory with EPERM: the named file's try tells why.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT && error != EPERM) {
      return failure(error);
    }
    // No O_TMPFILE here: a hidden named file instead.
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
      const std::string candidate = hiddenPrefix(name_) + randomSuffix();
      fd_ = ::openat(directoryFd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        temporaryName_ = candidate;
      } else if (errno != EEXIST) {
        return failure(errno);
      }
    }
    if (fd_ < 0) return failure(EEXIST);
    if (!keepMode_ && ::fchmod(fd_, 0666 & ~currentUmask()) != 0) return failure(errno);
  }
  if (keepMode_) {
    // A group the user is not in stays the user's own.
    [[maybe_unused]] const int chowned = ::fchown(fd_, static_cast<uid_t>(-1), group_);
    if (::fchmod(fd_, mode_) != 0) return failure(errno);
  }
  return {};
}

IoStatus PageTarget::writeTemporary(std::string_view bytes) {
  if (fd_ < 0) return failure(EBADF);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (written == 0) return failure(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    written_ += static_cast<std::uint64_t>(written);
  }
  // A large page goes to the disk while the rest of it is made, so that its sync at the end waits
  // for what was written last only. A hint: whatever fails here, the sync still does it all.
  if (written_ - sentTo_ >= kWritebackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(sentTo_), static_cast<off_t>(written_ - sentTo_), SYNC_FILE_RANGE_WRITE);
    sentTo_ = written_;
  }
  return {};
}

IoStatus PageTarget::linkTemporary() {
  // Locked before it has a name, and until it is closed: a name that nobody holds locked is one
  // that a kill left between the link and the rename.
  ::flock(fd_, LOCK_EX);
  std::string candidate = linkedName(name_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (linkAt(candidate)) {
      temporaryName_ = candidate;
      return {};
    }
    if (errno != EEXIST) return failure(errno);
    // Once more after clearing a leftover; a run at work on the same page keeps it: a name of
    // our own then.
    if (attempt == 0) {
      removeLeftover();
    } else {
      candidate = hiddenPrefix(name_) + randomSuffix();
    }
  }
  return failure(EEXIST);
}

void PageTarget::removeLeftover() const {
  const std::string leftover = linkedName(name_);
  struct stat named {};
  if (::fstatat(directoryFd_, leftover.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;  // as almost always
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1) return;
  // Ours: a file another user made under the name stays.
  if (named.st_uid != ::geteuid()) return;
  const int fd = ::openat(directoryFd_, leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  struct stat again {};
  if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(directoryFd_, leftover.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(again, opened)) {
    ::unlinkat(directoryFd_, leftover.c_str(), 0);
  }
  ::close(fd);
}

// The unnamed temporary linked at `name` itself; false with errno when it cannot be.
bool PageTarget::linkAt(const std::string& name) const {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), directoryFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // No /proc: AT_EMPTY_PATH needs a privilege, but may be there.
  return errno == ENOENT && ::linkat(fd_, "", directoryFd_, name.c_str(), AT_EMPTY_PATH) == 0;
}

IoStatus PageTarget::putInPlace() {
  if (fd_ < 0) return failure(EBADF);
  // Nothing stood at the name: the page is linked there at once, and nothing is ever left
  // between a link and a rename. Something that came since is replaced as below.
  if (temporaryName_.empty() && absent_) {
    if (linkAt(name_)) return {};
    if (errno != EEXIST) return failure(errno);
  }
  if (temporaryName_.empty()) {
    const IoStatus linked = linkTemporary();
    if (!linked) return linked;
  }
  if (::renameat(directoryFd_, temporaryName_.c_str(), directoryFd_, name_.c_str()) != 0) return failure(errno);
  temporaryName_.clear();  // it is the page now
  return {};
}

void PageTarget::abandon() noexcept {
  if (!temporaryName_.empty() && directoryFd_ >= 0) ::unlinkat(directoryFd_, temporaryName_.c_str(), 0);
  temporaryName_.clear();
  close();
}

void PageTarget::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  if (directoryFd_ >= 0) ::close(directoryFd_);
  fd_ = -1;
  directoryFd_ = -1;
}

}  // namespace mp3tohtml
