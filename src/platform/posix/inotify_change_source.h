#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <sys/inotify.h>

#include "platform/posix/file_descriptor.h"
#include "ports/change_source.h"

namespace mp3tohtml {

// Changes as Linux's inotify reports them, and SIGINT, SIGTERM (stop) and SIGHUP (rescan) read
// from a signalfd: made before any thread is started, it blocks them in every thread, so that a
// signal is taken between two pages and never in the middle of one.
class InotifyChangeSource final : public ChangeSource {
 public:
  InotifyChangeSource();
  // Empty when the source works; else why it does not.
  const std::string& failure() const { return failure_; }

  WatchAdding watch(Directory& directory, std::string_view path) override;
  void unwatch(WatchId watch) override;
  std::vector<ChangeEvent> wait(std::optional<std::chrono::milliseconds> timeout) override;

 private:
  void readChanges(std::vector<ChangeEvent>& events);
  void readSignals(std::vector<ChangeEvent>& events);
  void translate(const inotify_event& event, std::vector<ChangeEvent>& events);
  bool isWholeNewFile(const ChangeEvent& created, const std::string& path);
  std::optional<ChangeEvent> namedUnnamedFile(std::uint64_t inode);
  void takeQuietNewFiles(std::vector<ChangeEvent>& events);
  static std::string keyOf(WatchId watch, std::string_view name);

  FileDescriptor inotify_;
  FileDescriptor signals_;
  std::string failure_;
  std::unordered_map<WatchId, std::string> paths_;
  // A file written unnamed (O_TMPFILE) and linked in is whole as it gets its name, but its close
  // shows its inode only, before or after the name came: the last few of both are kept to match
  // them up.
  struct Created {
    std::uint64_t inode = 0;
    ChangeEvent event;
  };
  std::array<Created, 64> created_{};
  std::array<std::uint64_t, 64> closedUnnamed_{};
  std::size_t nextCreated_ = 0;
  std::size_t nextClosed_ = 0;
  // Files made and not yet closed after writing, by their watch and name: one still empty once
  // it has been quiet for kQuietNewFile was made without writing (as `flock FILE` makes one),
  // and no close after a write will tell of it.
  struct Unclosed {
    std::chrono::steady_clock::time_point due;
    std::string key;
    std::uint64_t made = 0;  // its number among those made
    ChangeEvent event;
    std::uint64_t inode = 0;
  };
  static constexpr std::chrono::milliseconds kQuietNewFile{250};
  std::deque<Unclosed> unclosed_;                                 // in the order they were made
  std::unordered_map<std::string, std::uint64_t> stillUnclosed_;  // key: the entry's number
  std::uint64_t made_ = 0;
  // Real files named like unnamed ones ("#" and digits), seen made or moved in, by key.
  std::unordered_set<std::string> realHashNames_;
};

}  // namespace mp3tohtml
