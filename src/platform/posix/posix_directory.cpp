#include "platform/posix/posix_directory.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/real_subdirectory.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

// Out of descriptors or memory: not a fault of the file at hand, and every file after would fail
// the same way, so the run stops rather than list the rest as unreadable.
bool isResourceShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS; }

void stopOnShortage(std::string_view path, int error) {
  if (isResourceShortage(error)) throw ReadingStopped(errorText(path, error));
}

class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : dir_(dir) {}
  ~DirectoryStream() {
    if (dir_) ::closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// A name as the system calls take it, on the stack when it fits (all but the rarest), so that
// gathering facts on several threads never waits on the allocator.
class TerminatedName {
 public:
  explicit TerminatedName(std::string_view name) {
    if (name.size() >= sizeof local_) {
      long_ = name;
      text_ = long_.c_str();
      return;
    }
    std::memcpy(local_, name.data(), name.size());
    local_[name.size()] = '\0';
  }
  TerminatedName(const TerminatedName&) = delete;
  TerminatedName& operator=(const TerminatedName&) = delete;
  const char* c_str() const { return text_; }

 private:
  char local_[512];
  std::string long_;
  const char* text_ = local_;
};

// Reads until out is full or the file ends. Nothing when the first read fails, errno telling why;
// after a partial read that fails, the bytes that came.
std::optional<std::size_t> readFully(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - static_cast<off_t>(out.size()))) {
    errno = EOVERFLOW;
    return std::nullopt;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done == 0 ? std::nullopt : std::optional<std::size_t>(done);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file system's id of what fd is open on; 0 when it cannot be told.
std::uint64_t fileSystemOf(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return 0;
  int halves[2];
  static_assert(sizeof halves == sizeof fs.f_fsid);
  std::memcpy(halves, &fs.f_fsid, sizeof halves);
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(halves[0])) << 32 |
         static_cast<std::uint32_t>(halves[1]);
}

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

DirectoryOpening PosixDirectory::open(std::string_view path, const DescriptorAudioReader* audio) {
  std::string text(path);
  int fd = -1;
  do {
    fd = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    mp3tohtml::stopOnShortage(text, error);
    return DirectoryOpening{nullptr, errorText(text, error)};
  }
  return adopt(fd, std::move(text), audio);
}

DirectoryOpening PosixDirectory::adopt(int fd, std::string path, const DescriptorAudioReader* audio) {
  FileDescriptor held(fd);
  // A directory that may be read but not searched (mode 0644 for this user) lists names of which
  // nothing can be measured or read: it counts as one that cannot be opened, for the real reason.
  struct stat st {};
  if (::fstatat(held.get(), ".", &st, 0) != 0) {
    const int error = errno;
    mp3tohtml::stopOnShortage(path, error);
    return DirectoryOpening{nullptr, errorText(path, error)};
  }
  const DirectoryIdentity identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  const std::uint64_t fileSystem = fileSystemOf(held.get());
  return DirectoryOpening{
      std::unique_ptr<Directory>(new PosixDirectory(std::move(held), std::move(path), identity, fileSystem, audio)),
      {}};
}

DirectoryOpening PosixDirectory::openSubdirectory(std::string_view name) {
  const TerminatedName terminated(name);
  const int fd = openRealSubdirectory(fd_.get(), terminated.c_str());
  if (fd < 0) {
    const int error = errno;
    stopOnShortage(name, error);
    return DirectoryOpening{nullptr, errorText(joinPath(path_, name), error)};
  }
  return adopt(fd, joinPath(path_, name), audio_);
}

void PosixDirectory::stopOnShortage(std::string_view name, int error) const {
  if (isResourceShortage(error)) mp3tohtml::stopOnShortage(joinPath(path_, name), error);
}

// The file a listed name stands for: the name itself, or the file a symlink names when the link
// and that file have the same owner. Its facts come from one fstatat that follows the link, the
// owner compared with the link's own.
bool PosixDirectory::measure(const char* name, struct stat& file) const {
  if (::fstatat(fd_.get(), name, &file, AT_SYMLINK_NOFOLLOW) != 0) {
    stopOnShortage(name, errno);
    return false;
  }
  if (S_ISLNK(file.st_mode)) {
    const uid_t linkOwner = file.st_uid;
    if (::fstatat(fd_.get(), name, &file, 0) != 0) {  // a broken link
      stopOnShortage(name, errno);
      return false;
    }
    if (file.st_uid != linkOwner) return false;
  }
  return S_ISREG(file.st_mode);
}

// Non-blocking, so a FIFO without a writer or a device cannot hold the caller.
PosixDirectory::Opened PosixDirectory::openMeasured(const char* name, const struct stat& measured) const {
  int fd = -1;
  do {
    fd = ::openat(fd_.get(), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    stopOnShortage(name, errno);
    return {};  // measured, but not ours to open
  }
  Opened opened{FileDescriptor(fd), true};
  if (::fstat(opened.file.get(), &opened.status) != 0) {
    stopOnShortage(name, errno);
    return Opened{FileDescriptor(), false};
  }
  // Replaced since it was measured, or a symlink put in its place that leads elsewhere.
  if (!S_ISREG(opened.status.st_mode) || !sameFile(opened.status, measured)) return Opened{FileDescriptor(), false};
  return opened;
}

FileStamp PosixDirectory::stampOf(const struct stat& file, int fd) const {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(file.st_dev);
  // A file on another file system than its directory: a symlink followed.
  stamp.fileSystem = stamp.device == identity_.device ? fileSystem_ : fileSystemOf(fd);
  stamp.inode = static_cast<std::uint64_t>(file.st_ino);
  stamp.size = static_cast<std::uint64_t>(file.st_size);
  stamp.mtimeNs = nanoseconds(file.st_mtim);
  stamp.ctimeNs = nanoseconds(file.st_ctim);
  return stamp;
}

// Without opening the file: what may be read is asked with the effective ids, as open() checks them,
// the symlink followed as open() follows it. For the file's owner its own read bit decides, as the
// kernel's check does before any ACL or capability: then there is nothing to ask.
void PosixDirectory::stampMeasured(const char* name, const struct stat& measured, std::int64_t beforeNs,
                                   FileFacts& facts) const {
  if (static_cast<std::uint64_t>(measured.st_dev) != identity_.device) return;  // its file system unknown
  const bool ownersToRead = measured.st_uid == user_ && (measured.st_mode & S_IRUSR) != 0;
  if (!ownersToRead && ::faccessat(fd_.get(), name, R_OK, AT_EACCESS) != 0) {
    stopOnShortage(name, errno);
    return;
  }
  facts.opened = true;
  facts.stamp = stampOf(measured, -1);
  facts.stampedAtNs = beforeNs;
}

namespace {

std::int64_t nowNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

}  // namespace

FileFacts PosixDirectory::readFacts(std::string_view name, FactsWanted wanted) {
  FileFacts facts;
  const TerminatedName terminated(name);
  // The clock read before the file is: a stamp is never taken for older than it was.
  const std::int64_t beforeNs = wanted.stamp ? nowNs() : 0;
  struct stat measured {};
  if (!measure(terminated.c_str(), measured)) return facts;
  // Measured first: a file that can be measured but not opened keeps its length.
  facts.length = static_cast<std::uint64_t>(measured.st_size);
  facts.modified = static_cast<std::int64_t>(measured.st_mtim.tv_sec);
  const bool audio = wanted.audio && audio_ != nullptr;
  if (!wanted.head && !wanted.tail && !audio) {
    if (wanted.stamp) stampMeasured(terminated.c_str(), measured, beforeNs, facts);
    return facts;
  }
  Opened opened = openMeasured(terminated.c_str(), measured);
  if (!opened.same) facts.length.reset();
  if (!opened.file.valid()) return facts;
  const int fd = opened.file.get();
  facts.opened = true;
  if (wanted.stamp) {
    facts.stamp = stampOf(opened.status, fd);
    facts.stampedAtNs = beforeNs;
  }
  if (wanted.head) {
    const std::optional<std::size_t> count = readFully(fd, 0, facts.head);
    // A head that cannot be read is a file that cannot be read: the header keeps its values.
    if (!count) {
      stopOnShortage(name, errno);
      facts.opened = false;
      return facts;
    }
    facts.headCount = *count;
  }
  if (wanted.tail && *facts.length >= facts.tail.size()) {
    // A failed read leaves no tail bytes, which reads as no tag.
    const std::optional<std::size_t> count = readFully(fd, *facts.length - facts.tail.size(), facts.tail);
    if (!count) stopOnShortage(name, errno);
    facts.tailCount = count.value_or(0);
  }
  if (audio) {
    // The descriptor checked above, so a FIFO or device that took the name is never decoded.
    try {
      facts.audio = audio_->read(fd);
    } catch (const ReadingStopped& stopped) {
      throw ReadingStopped(joinPath(path_, name) + ": " + stopped.what());
    }
  }
  return facts;
}

std::optional<std::uint64_t> PosixDirectory::fileLength(std::string_view name) {
  const TerminatedName terminated(name);
  struct stat measured {};
  if (!measure(terminated.c_str(), measured)) return std::nullopt;
  return static_cast<std::uint64_t>(measured.st_size);
}

std::optional<std::size_t> PosixDirectory::readAt(std::string_view name, std::uint64_t offset,
                                                  std::span<std::uint8_t> out) {
  const TerminatedName terminated(name);
  struct stat measured {};
  if (!measure(terminated.c_str(), measured)) return std::nullopt;
  const Opened opened = openMeasured(terminated.c_str(), measured);
  if (!opened.file.valid()) return std::nullopt;
  const std::optional<std::size_t> count = readFully(opened.file.get(), offset, out);
  if (!count) stopOnShortage(name, errno);
  return count;
}

EntryKind PosixDirectory::entryKind(std::string_view name) {
  const TerminatedName terminated(name);
  struct stat st {};
  if (::fstatat(fd_.get(), terminated.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return S_ISDIR(st.st_mode) ? EntryKind::directory : EntryKind::other;
  }
  const int error = errno;
  stopOnShortage(name, error);
  // Only "no such entry" says nothing is there; a search refused says nothing at all.
  return error == ENOENT || error == ENOTDIR ? EntryKind::absent : EntryKind::other;
}

bool PosixDirectory::keepsFile(const char* name, unsigned char type) const {
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;  // directory, FIFO, socket, device
  struct stat st {};
  return measure(name, st);
}

bool PosixDirectory::keepsDirectory(const char* name, unsigned char type) const {
  if (type != DT_DIR && type != DT_UNKNOWN) return false;  // a symlink too
  struct stat st {};
  if (::fstatat(fd_.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    stopOnShortage(name, errno);
    return false;
  }
  return S_ISDIR(st.st_mode);
}

ListResult PosixDirectory::listFiles() { return listEntries(&PosixDirectory::keepsFile); }

ListResult PosixDirectory::listDirectories() { return listEntries(&PosixDirectory::keepsDirectory); }

// The names that keep() accepts, not hidden, in list order; nothing but the reason on failure.
// The listing reads a descriptor of its own, opened on this very directory.
ListResult PosixDirectory::listEntries(bool (PosixDirectory::*keep)(const char*, unsigned char) const) const {
  ListResult result;
  const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DirectoryStream dir(listed >= 0 ? ::fdopendir(listed) : nullptr);
  if (!dir.get()) {
    const int error = errno;
    if (listed >= 0) ::close(listed);
    mp3tohtml::stopOnShortage(path_, error);
    result.error = errorText(path_, error);
    return result;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    if ((this->*keep)(entry->d_name, entry->d_type)) result.names.add(entry->d_name);
  }
  if (errno != 0) {
    const int error = errno;
    mp3tohtml::stopOnShortage(path_, error);
    result.error = errorText(path_, error);
    result.names.clear();
    return result;
  }
  result.names.sortListOrder();
  return result;
}

}  // namespace mp3tohtml
