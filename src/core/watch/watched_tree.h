#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ports/change_source.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// One directory whose page is kept current.
struct WatchedDirectory {
  WatchId watch = -1;
  std::string name;             // in its parent; empty for the starting directory
  std::string path;             // where its page goes, as messages name it
  std::string relativeAddress;  // below the starting directory, encoded as its page links, "/" after each name
  unsigned depth = 0;           // levels below the starting directory
  DirectoryIdentity identity;   // of the directory the watch was added to
  WatchedDirectory* parent = nullptr;
  std::map<std::string, WatchedDirectory*, std::less<>> children;
  // Its last page could not be written: a change of the directory's own attributes (its mode
  // mended) tries again.
  bool pageFailed = false;
  // Its last page's tracks, as the libraries of the pages above hold them.
  std::string libraryTracks{};
};

// The watched directories, found by their watch and by their place below the starting one.
class WatchedTree {
 public:
  // Nothing when the watch is one the tree holds already: the same directory reached twice.
  WatchedDirectory* add(WatchedDirectory directory);
  WatchedDirectory* find(WatchId watch) const;
  WatchedDirectory* top() const { return top_; }
  std::size_t size() const { return byWatch_.size(); }
  // Takes the directory and everything below it out of the tree; their watches.
  std::vector<WatchId> remove(WatchedDirectory& directory);

 private:
  std::unordered_map<WatchId, std::unique_ptr<WatchedDirectory>> byWatch_;
  WatchedDirectory* top_ = nullptr;
};

}  // namespace mp3tohtml
