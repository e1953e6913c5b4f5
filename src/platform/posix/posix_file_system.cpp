#include "platform/posix/posix_file_system.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_text.h"

namespace mp3tohtml {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

class Directory {
 public:
  explicit Directory(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~Directory() {
    if (dir_) ::closedir(dir_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Non-blocking, so a FIFO without a writer or a device cannot hold the caller; the descriptor
// is only handed out for a regular file.
FileDescriptor openRegular(const char* path) {
  int fd = -1;
  do {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  FileDescriptor file(fd);
  if (!file.valid()) return file;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileDescriptor(-1);
  return file;
}

// Reads until out is full or the file ends. Nothing when the first read fails; after a partial
// read that fails, the bytes that came.
std::optional<std::size_t> readFully(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - static_cast<off_t>(out.size()))) {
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

std::optional<std::uint64_t> regularLength(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// directory "/" name, on the stack when it fits (all but the rarest paths), so that gathering
// facts on several threads never waits on the allocator.
class JoinedPath {
 public:
  JoinedPath(std::string_view directory, std::string_view name) {
    const std::size_t size = directory.size() + 1 + name.size();
    if (size >= sizeof local_) {
      long_ = joinPath(directory, name);
      path_ = long_.c_str();
      return;
    }
    std::memcpy(local_, directory.data(), directory.size());
    local_[directory.size()] = '/';
    std::memcpy(local_ + directory.size() + 1, name.data(), name.size());
    local_[size] = '\0';
  }
  JoinedPath(const JoinedPath&) = delete;
  JoinedPath& operator=(const JoinedPath&) = delete;
  const char* c_str() const { return path_; }

 private:
  char local_[1024];
  std::string long_;
  const char* path_ = local_;
};

bool isRegularEntry(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;  // directory, FIFO, socket, device
  struct stat st {};
  // Follows a link; a broken one fails here and is left out.
  return ::fstatat(::dirfd(dir), entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool isRealDirectory(DIR* dir, const dirent& entry) {
  if (entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) return false;  // a symlink too
  struct stat st {};
  return ::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The names that keep() accepts, not hidden, in list order; nothing but the reason on failure.
ListResult listEntries(std::string_view directory, bool (*keep)(DIR*, const dirent&)) {
  ListResult result;
  const std::string path(directory);
  Directory dir(path);
  if (!dir.get()) {
    result.error = errorText(directory, errno);
    return result;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    if (keep(dir.get(), *entry)) result.names.add(entry->d_name);
  }
  if (errno != 0) {
    result.error = errorText(directory, errno);
    result.names.clear();
    return result;
  }
  result.names.sortListOrder();
  return result;
}

}  // namespace

ListResult PosixFileSystem::listFiles(std::string_view directory) { return listEntries(directory, isRegularEntry); }

ListResult PosixFileSystem::listDirectories(std::string_view directory) {
  return listEntries(directory, isRealDirectory);
}

bool PosixFileSystem::entryExists(std::string_view path) {
  struct stat st {};
  if (::lstat(std::string(path).c_str(), &st) == 0) return true;
  // Only "no such entry" says nothing is there; a search refused says nothing at all.
  return errno != ENOENT && errno != ENOTDIR;
}

std::optional<std::uint64_t> PosixFileSystem::fileLength(std::string_view path) {
  return regularLength(std::string(path).c_str());
}

std::optional<std::size_t> PosixFileSystem::readAt(std::string_view path, std::uint64_t offset,
                                                   std::span<std::uint8_t> out) {
  const FileDescriptor file = openRegular(std::string(path).c_str());
  if (!file.valid()) return std::nullopt;
  return readFully(file.get(), offset, out);
}

FileFacts PosixFileSystem::readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) {
  FileFacts facts;
  const JoinedPath path(directory, name);
  // Measured by path first: a file that stat can measure but open refuses keeps its length.
  facts.length = regularLength(path.c_str());
  const bool audio = wanted.audio && audio_ != nullptr;
  if (!facts.length || (!wanted.head && !wanted.tail && !audio)) return facts;
  const FileDescriptor file = openRegular(path.c_str());
  if (!file.valid()) return facts;
  facts.opened = true;
  if (wanted.head) {
    const std::optional<std::size_t> count = readFully(file.get(), 0, facts.head);
    // A head that cannot be read is a file that cannot be read: the header keeps its values.
    if (!count) {
      facts.opened = false;
      return facts;
    }
    facts.headCount = *count;
  }
  if (wanted.tail && *facts.length >= facts.tail.size()) {
    // A failed read leaves no tail bytes, which reads as no tag.
    facts.tailCount = readFully(file.get(), *facts.length - facts.tail.size(), facts.tail).value_or(0);
  }
  // The descriptor checked above, so a FIFO or device that took the name is never decoded.
  if (audio) facts.audio = audio_->read(file.get());
  return facts;
}

}  // namespace mp3tohtml
