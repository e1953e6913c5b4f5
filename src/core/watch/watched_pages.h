#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generator/run/generate_index_page.h"
#include "generator/run/page_tree.h"
#include "generator/run/subdirectory_plan.h"
#include "ports/stream_facts_cache.h"
#include "watch/watch_request.h"
#include "watch/watched_tree.h"

namespace mp3tohtml {

// Why a watch ends when its starting directory at `path` goes.
std::string goneReason(std::string_view path, ChangeEvent::Gone gone);

// The watched directories and their pages. Each page is written again on its own, as a run of the
// same options writes it; a directory is watched before it is listed, so that nothing added after
// its listing goes unseen, and a new subdirectory gets its pages before the page that links it.
class WatchedPages {
 public:
  WatchedPages(const WatchRequest& request, const RunServices& run, const PageFiles& files, WatchServices& watch);

  // Opens the starting directory and watches it, in a tree with every directory below it that
  // gets a page. The reason when that fails, or too few watches are left: then nothing is watched.
  std::optional<std::string> watchAll();
  // Every directory below the starting one watched anew, for when changes were lost; the reason
  // when the starting directory itself is gone.
  std::optional<std::string> watchAgain();

  // The page of a watched directory, from what the directory holds now; the reason when the
  // starting directory turns out to be gone. With the library below each page, the pages above
  // it are written at the pass's end, and it goes in place with them.
  std::optional<std::string> rewrite(WatchedDirectory& directory);
  // Ends a pass of rewrite() calls: the pages above those it wrote, each once, and then all of
  // them put in place in one batch; the reason when the starting directory is gone.
  std::optional<std::string> finishPass();
  // Every page, as a run of the same options writes them.
  void rewriteAll();
  // The pages of a run of the same options over the tree, as if this had written them.
  void learn(const GenerationResult& run);

  // Stops watching the directory and all below it.
  void drop(WatchedDirectory& directory);

  const WatchedTree& tree() const { return tree_; }
  bool recursive() const { return request_.options.advanced.recursive; }
  std::string_view outputName() const { return outputName_; }
  // A file of the cache's own in the directory, which its pages never list.
  bool isCacheFile(const WatchedDirectory& directory, std::string_view name) const {
    return run_.streamFacts && run_.streamFacts->isOwnFile(directory.identity, name);
  }

 private:
  struct Place {
    std::string path;
    std::string relativeAddress;
    std::vector<std::string> trail;  // the names from the starting directory down
    unsigned depth = 0;
  };

  WatchedDirectory* adopt(Directory& directory, WatchedDirectory* parent, const Place& place, const std::string& name,
                          WatchAdding& added);
  std::optional<std::string> watchBelow(Directory& directory, WatchedDirectory& node, bool failOnShortage);
  void writeSubdirectory(Directory& parent, const Place& parentPlace, WatchedDirectory* parentNode,
                         const std::string& name, WatchedDirectory* node);
  void writePage(Directory& directory, const Place& place, WatchedDirectory* node, const NameList& files,
                 const NameList& subdirectories);
  struct OpenedTop {
    std::unique_ptr<Directory> directory;
    std::optional<std::string> gone;
  };
  OpenedTop openTop() const;
  std::optional<std::string> guarded(void (WatchedPages::*write)(Directory& top, WatchedDirectory&),
                                     WatchedDirectory& directory);
  void rewriteBelow(Directory& top, WatchedDirectory& directory);
  void rewriteFlat(Directory& top, WatchedDirectory& directory);
  void rewriteTop(Directory& top);
  void tell(const GenerationResult& result);
  PageLibrary libraryBelow(const WatchedDirectory& node) const;
  void addToLibrary(PageLibrary& library, const WatchedDirectory& parent, const WatchedDirectory& child) const;
  void rewriteAbove(Directory& top, WatchedDirectory&);
  void rewriteAt(Directory& top, WatchedDirectory& directory);
  void commitWritten();
  void markUnwritten(WatchedDirectory& node, const std::map<std::string, std::string, std::less<>>& written) const;
  Place placeBelow(const Place& parent, std::string_view name) const;
  static Place placeOf(const WatchedDirectory& node);

  const WatchRequest& request_;
  const RunServices& run_;
  PageFiles files_;  // the starting page's, when it is not batched
  WatchServices& watch_;
  std::string_view outputName_;
  PlanSettings settings_;
  WatchedTree tree_;
  bool library_;                // the pages carry the libraries below them
  std::string treeId_;          // theirs
  std::string absolutePrefix_;  // the encoded link prefix when the addresses are whole, else empty
  // Pages written since the last batch went into place, with their files, in the order written.
  struct Waiting {
    GenerationResult result;
    std::unique_ptr<PageFile> page;
    std::unique_ptr<PageFile> playlist;
    WatchId watch = -1;
  };
  std::vector<Waiting> waiting_;
  std::set<WatchId> above_;  // the directories whose pages hold those written in this pass
};

}  // namespace mp3tohtml
