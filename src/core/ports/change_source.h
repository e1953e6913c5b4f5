#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml {

class Directory;

// A watch on one directory, numbered by the source that holds it.
using WatchId = int;

struct ChangeEvent {
  enum class Kind {
    entry,       // an entry of a watched directory changed in a way that counts
    gone,        // the watched directory itself went: deleted, moved or unmounted
    attributes,  // the watched directory's own attributes changed (its mode, owner or ACL)
    overflow,    // changes were lost; only a full rescan tells what they were
    rescan,      // a full rescan asked for from outside
    stop,        // asked to stop
  };
  enum class Gone { deleted, moved, unmounted };

  Kind kind = Kind::entry;
  WatchId watch = -1;      // entry, gone, attributes
  std::string name;        // entry: the entry's name in the watched directory
  bool directory = false;  // entry: the entry is a directory
  Gone gone = Gone::deleted;
};

struct WatchAdding {
  enum class Failure { none, tooFewWatches, other };
  std::optional<WatchId> watch;
  Failure failure = Failure::none;
  std::string error;  // the path and the reason, when no watch was added
};

// Changes in directories, as the system reports them. An entry that is a plain file counts when it
// has been written and closed, or moved in or out, deleted or changed in its attributes; one made
// and not written counts once it has been quiet a moment; a new link or directory counts as it is
// made.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // Watches the directory held open as `directory` through that very opening, so that what its
  // path `path` names later cannot move the watch; `path` is for messages.
  virtual WatchAdding watch(Directory& directory, std::string_view path) = 0;
  virtual void unwatch(WatchId watch) = 0;
  // The changes so far, waiting up to `timeout` for the first (forever without one); none once it
  // has passed.
  virtual std::vector<ChangeEvent> wait(std::optional<std::chrono::milliseconds> timeout) = 0;
};

}  // namespace mp3tohtml
