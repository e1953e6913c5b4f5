#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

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
};

}  // namespace mp3tohtml
