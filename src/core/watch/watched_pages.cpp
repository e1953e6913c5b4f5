#include "watch/watched_pages.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

#include "generator/library_block.h"
#include "generator/link_address.h"
#include "generator/run/page_confinement.h"
#include "generator/run/page_run.h"
#include "generator/run/page_tree.h"
#include "listing/natural_order.h"
#include "ports/change_source.h"
#include "ports/page_batch.h"
#include "ports/page_file.h"

namespace mp3tohtml {

namespace {

// Wraps a single name so that planSubdirectories judges it by the same rules as a whole level.
NameList oneName(std::string_view name) {
  NameList names;
  names.add(name);
  return names;
}

bool listed(const NameList& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return true;
  }
  return false;
}

// Past this many pages waiting, a change's batch goes before the rest are written: a new tree
// arriving at once would hold a file open for each.
constexpr std::size_t kWaitingMost = 64;

// The subdirectories whose pages are in the libraries above, in their folder rows' order.
std::vector<const WatchedDirectory*> inLibrary(const WatchedDirectory& node) {
  std::vector<const WatchedDirectory*> children;
  for (const auto& [name, child] : node.children) {
    if (!child->pageFailed) children.push_back(child);
  }
  std::sort(children.begin(), children.end(),
            [](const WatchedDirectory* x, const WatchedDirectory* y) { return naturalOrderLess(x->name, y->name); });
  return children;
}

}  // namespace

std::string goneReason(std::string_view path, ChangeEvent::Gone gone) {
  const std::string directory(path);
  switch (gone) {
    case ChangeEvent::Gone::deleted: return directory + ": the directory was deleted";
    case ChangeEvent::Gone::moved: return directory + ": the directory was moved away";
    case ChangeEvent::Gone::unmounted: return directory + ": its file system was unmounted";
  }
  return directory;
}

WatchedPages::WatchedPages(const WatchRequest& request, const RunServices& run, const PageFiles& files,
                           WatchServices& watch)
    : request_(request), run_(run), files_(files), watch_(watch),
      outputName_(request.outputName.empty() ? kDefaultPageName : request.outputName),
      settings_{outputName_, request.options.advanced.playlist, request.options.advanced.force},
      library_(request.options.advanced.style == PageStyle::modern && request.options.javascript &&
               request.options.advanced.recursive),
      treeId_(library_ ? libraryTreeId(run.files.resolvedPath(request.directory)) : std::string()),
      absolutePrefix_(request.options.advanced.linkPrefix == "/"
                          ? std::string()
                          : encodeLinkPrefix(request.options.advanced.linkPrefix, true)) {}

// No directory is held open between changes: one held would keep the system from telling that
// it was deleted.
std::optional<std::string> WatchedPages::watchAll() {
  DirectoryOpening opened = run_.files.openDirectory(request_.directory);
  if (!opened.directory) return std::move(opened.error);
  WatchAdding added;
  WatchedDirectory* top =
      adopt(*opened.directory, nullptr, Place{std::string(request_.directory), "", {}, 0}, "", added);
  if (!top) return std::move(added.error);
  if (!recursive()) return std::nullopt;
  std::optional<std::string> failed = watchBelow(*opened.directory, *top, true);
  if (failed) drop(*top);
  return failed;
}

std::optional<std::string> WatchedPages::watchAgain() {
  WatchedDirectory* top = tree_.top();
  if (!top) return std::nullopt;
  try {
    // Its going may be among the changes lost.
    const OpenedTop opened = openTop();
    if (opened.gone) return opened.gone;
    if (!recursive()) return std::nullopt;
    while (!top->children.empty()) drop(*top->children.begin()->second);
    // The result can be ignored: with failOnShortage false a shortage is reported and skipped, so
    // no reason comes back.
    watchBelow(*opened.directory, *top, false);
  } catch (const ReadingStopped& stopped) {
    // What is not watched now is at the next rescan.
    watch_.reports.report(stopped.what());
  } catch (const std::bad_alloc&) {
    watch_.reports.report("out of memory");
  }
  return std::nullopt;
}

// The starting directory by its path, as a run opens it; gone when the path names no directory,
// or another one, and the system has not told yet (something else holds the directory open).
WatchedPages::OpenedTop WatchedPages::openTop() const {
  DirectoryOpening opened = run_.files.openDirectory(request_.directory);
  if (!opened.directory) return OpenedTop{nullptr, std::move(opened.error)};
  if (opened.directory->identity() != tree_.top()->identity) {
    return OpenedTop{nullptr, goneReason(request_.directory, ChangeEvent::Gone::moved)};
  }
  return OpenedTop{std::move(opened.directory), std::nullopt};
}

WatchedDirectory* WatchedPages::adopt(Directory& directory, WatchedDirectory* parent, const Place& place,
                                      const std::string& name, WatchAdding& added) {
  added = watch_.changes.watch(directory, place.path);
  if (!added.watch) return nullptr;
  // The same directory reached twice (a bind mount inside the tree) keeps its first place.
  return tree_.add(WatchedDirectory{
      *added.watch, name, place.path, place.relativeAddress, place.depth, directory.identity(), parent, {}});
}

// The subdirectories that get pages, and theirs, each watched before it is looked into. Too few
// watches end the start, and are reported later on; what cannot be listed or opened is the pages'
// to report.
std::optional<std::string> WatchedPages::watchBelow(Directory& directory, WatchedDirectory& node, bool failOnShortage) {
  // A directory at kMaxDepth is still watched itself; the limit stops the descent below it.
  if (node.depth >= kMaxDepth) return std::nullopt;
  const ListResult names = directory.listDirectories();
  if (!names.error.empty()) return std::nullopt;
  const std::vector<Subdirectory> level =
      planSubdirectories(directory, node.path, names.names, node.depth + 1, settings_);
  for (const Subdirectory& sub : level) {
    if (sub.fate != Subdirectory::Fate::page) continue;
    DirectoryOpening opened = directory.openSubdirectory(sub.name);
    if (!opened.directory || opened.directory->identity() != sub.identity) continue;
    WatchAdding added;
    WatchedDirectory* child = adopt(*opened.directory, &node, placeBelow(placeOf(node), sub.name), sub.name, added);
    if (!child) {
      // A shortage ends the start, while any other failure costs this subdirectory and all below
      // it. A directory already in the tree is passed over without a report and not entered a
      // second time.
      if (added.failure == WatchAdding::Failure::tooFewWatches && failOnShortage) return std::move(added.error);
      if (!added.watch) watch_.reports.report(added.error);
      continue;
    }
    if (std::optional<std::string> failed = watchBelow(*opened.directory, *child, failOnShortage)) return failed;
  }
  return std::nullopt;
}

// The node is destroyed and erased from its parent's children, so no caller may drop while
// iterating over that map or use the reference afterwards.
void WatchedPages::drop(WatchedDirectory& directory) {
  for (const WatchId watch : tree_.remove(directory)) watch_.changes.unwatch(watch);
}

std::optional<std::string> WatchedPages::rewrite(WatchedDirectory& directory) {
  // Written now, after every directory below it that changed with it.
  above_.erase(directory.watch);
  std::optional<std::string> gone =
      guarded(recursive() ? &WatchedPages::rewriteBelow : &WatchedPages::rewriteFlat, directory);
  // Without libraries a page changes no other: each goes in place as it is written.
  if (!library_) commitWritten();
  return gone;
}

std::optional<std::string> WatchedPages::finishPass() {
  std::optional<std::string> gone;
  if (!above_.empty() && tree_.top()) gone = guarded(&WatchedPages::rewriteAbove, *tree_.top());
  above_.clear();
  commitWritten();
  return gone;
}

void WatchedPages::rewriteAll() {
  above_.clear();
  if (WatchedDirectory* top = tree_.top()) guarded(&WatchedPages::rewriteFlat, *top);
  commitWritten();
}

// Whatever stops a page leaves the old one, reported; the next change tries again.
std::optional<std::string> WatchedPages::guarded(void (WatchedPages::*write)(Directory&, WatchedDirectory&),
                                                 WatchedDirectory& directory) {
  const std::size_t before = waiting_.size();
  try {
    const OpenedTop top = openTop();
    if (top.gone) return top.gone;
    const PageConfinement confined(run_, files_, request_.directory);
    (this->*write)(*top.directory, directory);
    return std::nullopt;
  } catch (const ReadingStopped& stopped) {
    watch_.reports.report(stopped.what());
  } catch (const std::bad_alloc&) {
    watch_.reports.report("out of memory");
  }
  // The pages of this write go; those of the writes before it in the pass stay for the batch.
  for (std::size_t i = before; i < waiting_.size(); ++i) {
    if (waiting_[i].page) abandonPage(PageFiles{*waiting_[i].page, waiting_[i].playlist.get()});
  }
  waiting_.resize(std::min(before, waiting_.size()));
  abandonPage(files_);
  return std::nullopt;
}

// As the command line's run: the directory listed by its path, every page of the run written.
void WatchedPages::rewriteFlat(Directory&, WatchedDirectory& directory) {
  directory.pageFailed = true;  // until it is written
  ListResult listed = listFilesIn(run_.files, request_.directory);
  if (!listed.error.empty()) {
    watch_.reports.report(listed.error);
    return;
  }
  const PageRequest request{request_.directory, listed.names, request_.options, request_.texts, outputName_, true};
  NoProgress unwatched;
  const GenerationResult result = generateIndexPage(request, run_, files_, unwatched);
  learn(result);
  tell(result);
}

void WatchedPages::learn(const GenerationResult& run) {
  WatchedDirectory* top = tree_.top();
  if (!top) return;
  top->pageFailed = !run.written;
  if (!recursive()) return;
  std::map<std::string, std::string, std::less<>> written;
  for (const WrittenPage& page : run.subpages) written.emplace(page.path, page.libraryTracks);
  markUnwritten(*top, written);
}

// A page the tree's run did not write is tried again when its directory's mode is mended.
void WatchedPages::markUnwritten(WatchedDirectory& node,
                                 const std::map<std::string, std::string, std::less<>>& written) const {
  for (const auto& [name, child] : node.children) {
    const auto page = written.find(joinPath(child->path, outputName_));
    child->pageFailed = page == written.end();
    child->libraryTracks = page == written.end() ? std::string() : page->second;
    markUnwritten(*child, written);
  }
}

void WatchedPages::rewriteBelow(Directory& top, WatchedDirectory& directory) {
  WatchedDirectory* above = directory.parent;
  rewriteAt(top, directory);
  if (!library_) return;
  for (; above; above = above->parent) above_.insert(above->watch);
}

// The pages above those written in this pass, each once, deepest first, as if each had changed.
void WatchedPages::rewriteAbove(Directory& top, WatchedDirectory&) {
  std::vector<std::pair<unsigned, WatchId>> pages;
  for (const WatchId watch : above_) {
    if (const WatchedDirectory* node = tree_.find(watch)) pages.emplace_back(node->depth, watch);
  }
  above_.clear();
  std::sort(pages.begin(), pages.end(), std::greater<>());
  for (const auto& [depth, watch] : pages) {
    // A page written before may have dropped it.
    if (WatchedDirectory* node = tree_.find(watch)) rewriteAt(top, *node);
  }
}

void WatchedPages::rewriteAt(Directory& top, WatchedDirectory& directory) {
  if (&directory == tree_.top()) return rewriteTop(top);
  // Reached from the starting directory one real directory at a time, as the pages' run reaches it.
  std::vector<const WatchedDirectory*> way;
  for (const WatchedDirectory* at = directory.parent; at != tree_.top(); at = at->parent) way.push_back(at);
  std::vector<std::unique_ptr<Directory>> held;
  Directory* parent = &top;
  for (auto at = way.rbegin(); at != way.rend(); ++at) {
    DirectoryOpening opened = parent->openSubdirectory((*at)->name);
    // Gone or replaced on the way: its own changes tell.
    if (!opened.directory || opened.directory->identity() != (*at)->identity) return;
    parent = opened.directory.get();
    held.push_back(std::move(opened.directory));
  }
  WatchedDirectory& above = *directory.parent;
  writeSubdirectory(*parent, placeOf(above), &above, directory.name, &directory);
}

void WatchedPages::rewriteTop(Directory& top) {
  tree_.top()->pageFailed = true;  // until it is written
  const ListResult files = top.listFiles();
  const ListResult below = files.error.empty() ? top.listDirectories() : ListResult{};
  const std::string& error = files.error.empty() ? below.error : files.error;
  if (!error.empty()) {
    watch_.reports.report(error);
    return;
  }
  writePage(top, placeOf(*tree_.top()), tree_.top(), files.names, below.names);
}

void WatchedPages::writeSubdirectory(Directory& parent, const Place& parentPlace, WatchedDirectory* parentNode,
                                     const std::string& name, WatchedDirectory* node) {
  if (node) node->pageFailed = true;  // until it is written
  std::vector<Subdirectory> planned =
      planSubdirectories(parent, parentPlace.path, oneName(name), parentPlace.depth + 1, settings_);
  Subdirectory& sub = planned.front();
  if (sub.fate != Subdirectory::Fate::page) {
    watch_.reports.report(sub.report);
    return;
  }
  DirectoryOpening opened = parent.openSubdirectory(name);
  if (!opened.directory) {
    watch_.reports.report(opened.error);
    return;
  }
  if (opened.directory->identity() != sub.identity) {
    watch_.reports.report(sub.directory + ": replaced by another directory since it was listed");
    return;
  }
  if (node && node->identity != sub.identity) {
    drop(*node);
    node = nullptr;
  }
  const Place place = placeBelow(parentPlace, name);
  if (!node && parentNode) {
    WatchAdding added;
    node = adopt(*opened.directory, parentNode, place, name, added);
    // Still paged, though not followed; its parent's next change tries again.
    if (!added.watch) watch_.reports.report(added.error);
  }
  writePage(*opened.directory, place, node, sub.files, sub.subdirectories);
}

void WatchedPages::writePage(Directory& directory, const Place& place, WatchedDirectory* node, const NameList& files,
                             const NameList& subdirectories) {
  const std::vector<Subdirectory> below =
      planSubdirectories(directory, place.path, subdirectories, place.depth + 1, settings_);
  if (node) {
    std::vector<WatchedDirectory*> gone;
    for (const auto& [name, child] : node->children) {
      if (!listed(subdirectories, name)) gone.push_back(child);
    }
    for (WatchedDirectory* child : gone) drop(*child);
  }
  for (const Subdirectory& sub : below) {
    if (sub.fate != Subdirectory::Fate::page) {
      watch_.reports.report(sub.report);
      continue;
    }
    WatchedDirectory* child = nullptr;
    if (node) {
      const auto at = node->children.find(sub.name);
      if (at != node->children.end()) child = at->second;
    }
    // A watched one's own changes bring its page; a new one gets its pages before this page links it.
    if (child && child->identity == sub.identity) continue;
    writeSubdirectory(directory, place, node, sub.name, child);
  }

  const PageRequest request{place.path, files, request_.options, request_.texts, outputName_, true};
  PageExtras extras = treePageExtras(below, place.relativeAddress, place.trail);
  PageLibrary library;
  if (library_) {
    std::vector<const Subdirectory*> paged;
    for (const Subdirectory& sub : below) {
      if (sub.fate == Subdirectory::Fate::page) paged.push_back(&sub);
    }
    std::sort(paged.begin(), paged.end(),
              [](const Subdirectory* x, const Subdirectory* y) { return naturalOrderLess(x->name, y->name); });
    for (const Subdirectory* sub : node ? paged : std::vector<const Subdirectory*>{}) {
      const auto at = node->children.find(sub->name);
      if (at == node->children.end() || at->second->identity != sub->identity || at->second->pageFailed) continue;
      addToLibrary(library, *node, *at->second);
    }
    extras.library = &library;
    extras.treeId = treeId_;
  }
  NoProgress unwatched;
  if (run_.batch == nullptr) {
    PageServices services{run_, files_, directory, unwatched};
    const GenerationResult result = writeOnePage(request, extras, services);
    if (node) node->pageFailed = !result.written;
    tell(result);
    return;
  }
  Waiting waiting;
  waiting.page = run_.batch->newFile(directory);
  if (request_.options.advanced.playlist) waiting.playlist = run_.batch->newFile(directory);
  PageServices services{run_, PageFiles{*waiting.page, waiting.playlist.get()}, directory, unwatched};
  waiting.result = writeOnePage(request, extras, services);
  if (node) {
    node->pageFailed = !waiting.result.written;
    node->libraryTracks = std::move(waiting.result.libraryTracks);
    waiting.watch = node->watch;
  }
  waiting_.push_back(std::move(waiting));
  if (waiting_.size() >= kWaitingMost) commitWritten();
}

void WatchedPages::commitWritten() {
  std::vector<CommitGroup> groups;
  std::vector<Waiting*> committed;
  for (Waiting& page : waiting_) {
    if (!page.result.written || page.result.unchanged) continue;
    groups.push_back(changedFiles(PageFiles{*page.page, page.playlist.get()}));
    committed.push_back(&page);
  }
  if (!groups.empty()) {
    const std::vector<IoStatus> placed = run_.batch->commit(groups);
    for (std::size_t i = 0; i < committed.size(); ++i) {
      GenerationResult& result = committed[i]->result;
      if (i < placed.size() && placed[i]) continue;
      result = failedPage(std::move(result.pagePath),
                          i < placed.size() ? placed[i].message : "the page was not put in place");
      if (WatchedDirectory* node = tree_.find(committed[i]->watch)) node->pageFailed = true;
    }
    run_.batch->settle();
  }
  std::vector<Waiting> told = std::move(waiting_);
  waiting_.clear();
  for (const Waiting& page : told) tell(page.result);
}

PageLibrary WatchedPages::libraryBelow(const WatchedDirectory& node) const {
  PageLibrary library;
  for (const WatchedDirectory* child : inLibrary(node)) addToLibrary(library, node, *child);
  return library;
}

void WatchedPages::addToLibrary(PageLibrary& library, const WatchedDirectory& parent,
                                const WatchedDirectory& child) const {
  const std::string address = absolutePrefix_.empty() ? child.relativeAddress.substr(parent.relativeAddress.size())
                                                      : absolutePrefix_ + child.relativeAddress;
  library.add(address, child.name, child.libraryTracks, libraryBelow(child));
}

void WatchedPages::tell(const GenerationResult& result) {
  if (!result.written) {
    watch_.reports.report(result.error);
    return;
  }
  watch_.reports.written(WrittenPage{result.pagePath, result.rows, result.unchanged, result.folders});
  for (const WrittenPage& below : result.subpages) watch_.reports.written(below);
  for (const std::string& report : result.reports) watch_.reports.report(report);
}

WatchedPages::Place WatchedPages::placeBelow(const Place& parent, std::string_view name) const {
  Place place{joinPath(parent.path, name),
              subdirectoryAddress(parent.relativeAddress, name, linksAreStandard(request_.options.advanced)),
              parent.trail, parent.depth + 1};
  place.trail.emplace_back(name);
  return place;
}

// Nodes do not store the trail, so it is gathered upwards and reversed: c, b, a becomes a, b, c.
// The starting directory has no parent and adds no name, which leaves its own trail empty.
WatchedPages::Place WatchedPages::placeOf(const WatchedDirectory& node) {
  Place place{node.path, node.relativeAddress, {}, node.depth};
  for (const WatchedDirectory* at = &node; at->parent; at = at->parent) place.trail.push_back(at->name);
  std::reverse(place.trail.begin(), place.trail.end());
  return place;
}

}  // namespace mp3tohtml
