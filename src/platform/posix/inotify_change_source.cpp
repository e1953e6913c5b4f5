#include "platform/posix/inotify_change_source.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_text.h"
#include "platform/posix/posix_directory.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

// Not IN_EXCL_UNLINK, which would hide the close of an unnamed file that was given a name.
// Nor IN_CLOSE_NOWRITE: every read of a file, the program's own among them, would queue one, and a
// full queue loses every change. A file made without writing counts once it has been quiet.
constexpr std::uint32_t kWatched = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_CREATE |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// What an unnamed file of the directory shows under its "#N" name; a real file of that name is
// seen made or moved in first.
constexpr std::uint32_t kUnnamedFileChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

sigset_t watchedSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, SIGINT);
  ::sigaddset(&set, SIGTERM);
  ::sigaddset(&set, SIGHUP);
  return set;
}

// Nothing where /proc/sys is hidden (as a service's ProcSubset=pid hides it).
std::optional<std::string> sysctlValue(const char* path) {
  std::ifstream file(path);
  std::string value;
  file >> value;
  if (value.empty()) return std::nullopt;
  return value;
}

std::string tooFewWatches(std::string_view path) {
  const std::optional<std::string> limit = sysctlValue("/proc/sys/fs/inotify/max_user_watches");
  return std::string(path) + ": too few inotify watches" +
         (limit ? " (fs.inotify.max_user_watches is " + *limit + "); raise it"
                : std::string("; raise fs.inotify.max_user_watches")) +
         ", e.g. with sysctl fs.inotify.max_user_watches=1048576";
}

// "#" and the inode's number: the name the kernel shows for an unnamed file of the directory.
std::optional<std::uint64_t> unnamedInode(std::string_view name) {
  if (name.size() < 2 || name.front() != '#') return std::nullopt;
  std::uint64_t inode = 0;
  const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), inode);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return inode;
}

}  // namespace

InotifyChangeSource::InotifyChangeSource() {
  const int changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (changes < 0) {
    const int error = errno;
    const std::optional<std::string> limit = sysctlValue("/proc/sys/fs/inotify/max_user_instances");
    failure_ = error == EMFILE ? "too many inotify instances (fs.inotify.max_user_instances" +
                                     (limit ? " is " + *limit : std::string()) + ")"
                               : errorText("inotify", error);
    return;
  }
  inotify_ = FileDescriptor(changes);
  const sigset_t set = watchedSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  const int signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    failure_ = errorText("signalfd", errno);
    return;
  }
  signals_ = FileDescriptor(signals);
}

WatchAdding InotifyChangeSource::watch(Directory& directory, std::string_view path) {
  WatchAdding added;
  const auto* held = dynamic_cast<const PosixDirectory*>(&directory);
  if (!held || !inotify_.valid()) {
    added.failure = WatchAdding::Failure::other;
    added.error = errorText(path, EBADF);
    return added;
  }
  // The descriptor's own directory, never a path: "/proc/self/fd/N" is passed on the way, which
  // leads to the opened directory itself, and the "." after it is nothing to follow.
  const std::string self = "/proc/self/fd/" + std::to_string(held->descriptor()) + "/.";
  const int watch = ::inotify_add_watch(inotify_.get(), self.c_str(), kWatched);
  if (watch < 0) {
    const int error = errno;
    added.failure = error == ENOSPC ? WatchAdding::Failure::tooFewWatches : WatchAdding::Failure::other;
    added.error = error == ENOSPC ? tooFewWatches(path) : errorText(path, error);
    return added;
  }
  added.watch = watch;
  paths_[watch] = std::string(path);
  return added;
}

void InotifyChangeSource::unwatch(WatchId watch) {
  // Gone already when its directory was deleted: then the kernel has dropped it itself.
  ::inotify_rm_watch(inotify_.get(), watch);
  paths_.erase(watch);
  // A directory watched again later starts with none of these.
  const std::string prefix = keyOf(watch, "");
  std::erase_if(realHashNames_, [&prefix](const std::string& key) { return key.starts_with(prefix); });
}

std::vector<ChangeEvent> InotifyChangeSource::wait(std::optional<std::chrono::milliseconds> timeout) {
  std::vector<ChangeEvent> events;
  std::array<pollfd, 2> polled{{{inotify_.get(), POLLIN, 0}, {signals_.get(), POLLIN, 0}}};
  // No longer than until the first file made and not closed is due.
  std::optional<std::chrono::milliseconds> bound = timeout;
  if (!unclosed_.empty()) {
    const auto left =
        std::max(std::chrono::ceil<std::chrono::milliseconds>(unclosed_.front().due - std::chrono::steady_clock::now()),
                 std::chrono::milliseconds(0));
    bound = bound ? std::min(*bound, left) : left;
  }
  const int waitMs = bound ? static_cast<int>(std::min<std::chrono::milliseconds::rep>(bound->count(), 1 << 30)) : -1;
  int ready = 0;
  do {
    ready = ::poll(polled.data(), polled.size(), waitMs);
  } while (ready < 0 && errno == EINTR);
  if (ready > 0 && polled[1].revents != 0) readSignals(events);
  if (ready > 0 && polled[0].revents != 0) readChanges(events);
  takeQuietNewFiles(events);
  return events;
}

std::string InotifyChangeSource::keyOf(WatchId watch, std::string_view name) {
  std::string key = std::to_string(watch);
  key += '/';
  key += name;
  return key;
}

// Those still empty count now; one written meanwhile counts when it is closed.
void InotifyChangeSource::takeQuietNewFiles(std::vector<ChangeEvent>& events) {
  const auto now = std::chrono::steady_clock::now();
  while (!unclosed_.empty() && unclosed_.front().due <= now) {
    Unclosed next = std::move(unclosed_.front());
    unclosed_.pop_front();
    const auto still = stillUnclosed_.find(next.key);
    if (still == stillUnclosed_.end() || still->second != next.made) continue;
    stillUnclosed_.erase(still);
    const auto path = paths_.find(next.event.watch);
    if (path == paths_.end()) continue;
    struct stat st {};
    if (::fstatat(AT_FDCWD, joinPath(path->second, next.event.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_ino) == next.inode && st.st_size == 0) {
      events.push_back(std::move(next.event));
    }
  }
}

void InotifyChangeSource::readSignals(std::vector<ChangeEvent>& events) {
  signalfd_siginfo info{};
  while (::read(signals_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    ChangeEvent event;
    event.kind = info.ssi_signo == SIGHUP ? ChangeEvent::Kind::rescan : ChangeEvent::Kind::stop;
    events.push_back(event);
  }
}

void InotifyChangeSource::readChanges(std::vector<ChangeEvent>& events) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
    if (length <= 0) return;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      translate(*event, events);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void InotifyChangeSource::translate(const inotify_event& raw, std::vector<ChangeEvent>& events) {
  ChangeEvent event;
  event.watch = raw.wd;
  if (raw.mask & IN_Q_OVERFLOW) {
    event.kind = ChangeEvent::Kind::overflow;
    events.push_back(event);
    return;
  }
  if (raw.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
    event.kind = ChangeEvent::Kind::gone;
    if (raw.mask & IN_MOVE_SELF) event.gone = ChangeEvent::Gone::moved;
    if (raw.mask & IN_UNMOUNT) event.gone = ChangeEvent::Gone::unmounted;
    events.push_back(event);
    return;
  }
  const auto path = paths_.find(raw.wd);
  if (path == paths_.end()) return;
  if (raw.len == 0) {
    // The directory's own attributes: nothing a page shows, but a mode mended may let its page
    // be written now.
    if (raw.mask & IN_ATTRIB) {
      event.kind = ChangeEvent::Kind::attributes;
      events.push_back(event);
    }
    return;
  }
  event.name = raw.name;  // padded with '\0' up to len
  event.directory = (raw.mask & IN_ISDIR) != 0;
  const std::string key = keyOf(raw.wd, event.name);
  // Closed after writing, or gone: its quiet is not waited for.
  if (raw.mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM)) stillUnclosed_.erase(key);
  // An unnamed file's changes (its mode set, its close) show under "#" and its inode, a name that
  // is not in the directory; they are no change of it, unless a name was given to it. A name that
  // comes or goes is a change whatever it looks like.
  if (const std::optional<std::uint64_t> inode = unnamedInode(event.name); inode && !event.directory) {
    if (raw.mask & (IN_CREATE | IN_MOVED_TO)) {
      realHashNames_.insert(key);
    } else if ((raw.mask & kUnnamedFileChanges) != 0 && !realHashNames_.contains(key)) {
      struct stat st {};
      if (::fstatat(AT_FDCWD, joinPath(path->second, event.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (raw.mask & IN_CLOSE_WRITE) {
          if (std::optional<ChangeEvent> named = namedUnnamedFile(*inode)) events.push_back(std::move(*named));
        }
        return;
      }
    }
    if (raw.mask & (IN_DELETE | IN_MOVED_FROM)) realHashNames_.erase(key);
  }
  if (!event.directory && (raw.mask & IN_CREATE) && !isWholeNewFile(event, path->second)) return;
  events.push_back(std::move(event));
}

// A plain file that was just made is still being written, and counts once it is closed; a link,
// or an unnamed file closed before it got its name, is whole as it appears.
bool InotifyChangeSource::isWholeNewFile(const ChangeEvent& created, const std::string& path) {
  struct stat st {};
  if (::fstatat(AT_FDCWD, joinPath(path, created.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return true;
  const auto inode = static_cast<std::uint64_t>(st.st_ino);
  const auto closed = std::find(closedUnnamed_.begin(), closedUnnamed_.end(), inode);
  if (closed != closedUnnamed_.end()) {
    *closed = 0;
    return true;
  }
  created_[nextCreated_] = Created{inode, created};
  nextCreated_ = (nextCreated_ + 1) % created_.size();
  const std::string key = keyOf(created.watch, created.name);
  stillUnclosed_[key] = made_;
  unclosed_.push_back(Unclosed{std::chrono::steady_clock::now() + kQuietNewFile, key, made_, created, inode});
  ++made_;
  return false;
}

// The name an unnamed file closed now was given before, if any; else it is noted for a name to come.
std::optional<ChangeEvent> InotifyChangeSource::namedUnnamedFile(std::uint64_t inode) {
  for (Created& created : created_) {
    if (created.inode == inode) {
      created.inode = 0;
      return std::move(created.event);
    }
  }
  closedUnnamed_[nextClosed_] = inode;
  nextClosed_ = (nextClosed_ + 1) % closedUnnamed_.size();
  return std::nullopt;
}

}  // namespace mp3tohtml
