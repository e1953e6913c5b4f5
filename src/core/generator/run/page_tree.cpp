#include "generator/run/page_tree.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "generator/library_block.h"
#include "generator/link_address.h"
#include "generator/playlist_writer.h"
#include "generator/run/page_run.h"
#include "generator/run/subdirectory_plan.h"
#include "listing/natural_order.h"
#include "ports/page_batch.h"
#include "threads/workers.h"

namespace mp3tohtml {

namespace {

// A directory with fewer entries than this gathers its facts on the thread that writes its page:
// a pool of its own would cost more to start than the files take, and the tree's threads are
// busy with other directories anyway.
constexpr std::size_t kOwnPoolFrom = 512;

// One directory of the tree.
struct Node {
  enum class Outcome { pending, written, unchanged, failed };

  Node* parent = nullptr;
  std::string name;
  std::string path;
  std::string address;  // below the starting directory, encoded, "/" after each segment
  unsigned depth = 0;
  SubdirectoryPlan::Fate fate = SubdirectoryPlan::Fate::page;
  bool hadPage = false;
  std::string report;  // why it was left alone, or why it or its page failed
  DirectoryIdentity identity;
  std::unique_ptr<Directory> owned;
  Directory* directory = nullptr;  // open: `owned`, or the starting directory
  NameList files;
  NameList below;  // the subdirectories' names, until they are nodes
  std::vector<std::unique_ptr<Node>> children;
  std::size_t unplanned = 0;  // children not yet opened from this one
  std::size_t unsettled = 0;  // children whose pages are not in place, left alone or failed yet
  Outcome outcome = Outcome::pending;
  std::uint64_t rows = 0;
  std::uint64_t folders = 0;
  std::string tracks;   // its page's tracks, for the libraries above, until its parent's page takes them
  PageLibrary library;  // the folders below, from its subdirectories' pages, until its page is written
  CommitGroup waiting;  // the files of its page that wait for the batch, the playlist first
  std::vector<std::unique_ptr<PageFile>> openFiles;  // those of `waiting`

  // Whether the page above links to this directory, once it is settled.
  bool paged() const {
    return fate == SubdirectoryPlan::Fate::page && (outcome == Outcome::written || outcome == Outcome::unchanged);
  }

  bool linked() const {
    switch (fate) {
      case SubdirectoryPlan::Fate::leftAlone: return hadPage;
      case SubdirectoryPlan::Fate::failed: return false;
      case SubdirectoryPlan::Fate::page: break;
    }
    return outcome == Outcome::written || outcome == Outcome::unchanged || (outcome == Outcome::failed && hadPage);
  }
};

}  // namespace

class PageTree::Work {
 public:
  Work(Directory& top, const PageRequest& start, const RunServices& run, const PageBatch::Room& room)
      : start_(start), run_(run), serialRun_(withSerialFacts(run)), batch_(*run.batch),
        outputName_(start.outputName.empty() ? kDefaultPageName : start.outputName),
        settings_{outputName_, start.options.advanced.playlist, start.options.advanced.force},
        filesPerPage_(start.options.advanced.playlist ? 2 : 1), room_(std::max(room.files, filesPerPage_)),
        batchFiles_(std::max(room_ / 2, filesPerPage_)), heldMost_(room.directories),
        library_(start.options.advanced.style == PageStyle::modern && start.options.javascript),
        treeId_(library_ ? libraryTreeId(run.files.resolvedPath(start.directory)) : std::string()),
        absolutePrefix_(start.options.advanced.linkPrefix == "/"
                            ? std::string()
                            : encodeLinkPrefix(start.options.advanced.linkPrefix, true)),
        helpers_(run.pool) {
    root_.path = start.directory;
    root_.directory = &top;
  }

  // Every page below the starting one, on `threads` threads; throws what stopped a thread.
  void run(unsigned threads) {
    ListResult below = root_.directory->listDirectories();
    if (!below.error.empty()) {
      // The starting page is still written, without rows for what could not be seen.
      topReport_ = std::move(below.error);
      return;
    }
    root_.below = std::move(below.names);
    expand(root_);
    if (root_.unsettled == 0) return;
    for (auto& child : root_.children) plans_.push_back(child.get());
    helpersMost_ = threads > 0 ? threads - 1 : 0;
    {
      const Lock lock(mutex_);
      recruit();
    }
    work(false);
    helpers_.join();
    if (error_) std::rethrow_exception(error_);
  }

  // The node's extras; its library is gathered from its subdirectories' pages, all settled by now.
  PageExtras extrasOf(Node& node) const {
    PageExtras extras;
    if (library_) {
      gatherLibrary(node);
      extras.library = &node.library;
      extras.treeId = treeId_;
    }
    extras.relativeAddress = node.address;
    for (const Node* at = &node; at != &root_; at = at->parent) extras.trail.push_back(at->name);
    std::reverse(extras.trail.begin(), extras.trail.end());
    extras.recognised = true;
    for (const auto& child : node.children) {
      if (child->linked()) extras.directories.push_back(child->name);
    }
    return extras;
  }

  Node& root() { return root_; }

  // The subpages and reports, in the tree's order.
  void collect(GenerationResult& result) {
    if (!topReport_.empty()) {
      result.reports.push_back(topReport_);
      result.subdirectoryFailed = true;
    }
    collect(root_, result);
  }

 private:
  using Lock = std::unique_lock<std::mutex>;

  // The folder rows' order, of the subdirectories this run paged.
  void gatherLibrary(Node& node) const {
    std::vector<Node*> paged;
    for (const auto& child : node.children) {
      if (child->paged()) paged.push_back(child.get());
    }
    std::sort(paged.begin(), paged.end(),
              [](const Node* x, const Node* y) { return naturalOrderLess(x->name, y->name); });
    for (Node* child : paged) {
      const std::string address =
          absolutePrefix_.empty() ? child->address.substr(node.address.size()) : absolutePrefix_ + child->address;
      // A watch keeps each page's tracks for the pages it writes again later.
      node.library.add(address, child->name, start_.watched ? child->tracks : std::move(child->tracks),
                       std::move(child->library));
    }
  }

  void collect(Node& node, GenerationResult& result) {
    for (const auto& child : node.children) {
      if (child->fate != SubdirectoryPlan::Fate::page || child->outcome == Node::Outcome::failed) {
        result.reports.push_back(child->report);
        if (child->fate != SubdirectoryPlan::Fate::leftAlone) result.subdirectoryFailed = true;
      } else {
        result.subpages.push_back(WrittenPage{joinPath(child->path, outputName_), child->rows,
                                              child->outcome == Node::Outcome::unchanged, child->folders,
                                              std::move(child->tracks)});
      }
      collect(*child, result);
    }
  }

  // The node's subdirectories as nodes, each to be planned. The caller holds the node alone, or
  // the lock.
  void expand(Node& node) {
    node.children.reserve(node.below.size());
    for (std::size_t i = 0; i < node.below.size(); ++i) {
      auto child = std::make_unique<Node>();
      child->parent = &node;
      child->name = node.below[i];
      child->path = joinPath(node.path, child->name);
      child->address = subdirectoryAddress(node.address, child->name, linksAreStandard(start_.options.advanced));
      child->depth = node.depth + 1;
      node.children.push_back(std::move(child));
    }
    node.below = NameList{};
    node.unplanned = node.unsettled = node.children.size();
  }

  // On the calling thread until the tree is through; on a helper until it finds nothing to do, so
  // that its thread goes back to the pool, where a large directory's facts may have it.
  void work(bool helper) {
    Lock lock(mutex_);
    for (;;) {
      if (stop_ || root_.unsettled == 0) break;
      if (mayCommit()) {
        commit(lock);
      } else if (mayWrite()) {
        Node* node = pages_.back();
        pages_.pop_back();
        filesOpen_ += filesPerPage_;
        perform(lock, [&] { writePage(*node); });
      } else if (mayPlan() || (!plans_.empty() && stuck())) {
        // Past the room for directories only when nothing else can go on: then running out of
        // descriptors is the run's honest end.
        Node* node = plans_.back();
        plans_.pop_back();
        ++held_;  // the directory it opens, until it turns out to open none
        perform(lock, [&] { plan(*node); });
      } else if (helper) {
        --helping_;
        return;
      } else {
        changed_.wait(lock);
      }
    }
    if (helper) --helping_;
    changed_.notify_all();
  }

  // Helpers for what could start now and finds no thread of the tree free to take it. The caller
  // holds the lock.
  void recruit() {
    if (stop_ || root_.unsettled == 0 || helping_ >= helpersMost_) return;
    const std::size_t ready =
        (mayPlan() ? plans_.size() : 0) + (mayWrite() ? pages_.size() : 0) + (mayCommit() ? 1 : 0);
    const std::size_t free = helping_ + 1 - running_;
    if (ready <= free) return;
    const auto wanted = static_cast<unsigned>(std::min<std::size_t>(ready - free, helpersMost_ - helping_));
    helping_ += helpers_.start(wanted, [this] { work(true); });
  }

  bool mayWrite() const { return !pages_.empty() && filesOpen_ + filesPerPage_ <= room_; }
  bool mayPlan() const { return !plans_.empty() && held_ < heldMost_; }
  bool stuck() const { return running_ == 0 && !mayWrite() && !mayPlan() && (committing_ || queued_.empty()); }

  // A batch goes once it is full, or when nothing else can start before one does.
  bool mayCommit() const {
    if (committing_ || queued_.empty()) return false;
    if (queuedFiles_ >= batchFiles_) return true;
    return !mayWrite() && !mayPlan() && running_ == 0;
  }

  template <typename Task>
  void perform(Lock& lock, Task task) {
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      const std::lock_guard stopped(mutex_);
      if (!error_) error_ = std::current_exception();
      stop_ = true;
    }
    lock.lock();
    --running_;
    recruit();
    changed_.notify_all();
  }

  void plan(Node& node) {
    SubdirectoryPlan planned =
        planSubdirectory(*node.parent->directory, node.parent->path, node.name, node.depth, settings_);
    node.fate = planned.fate;
    node.hadPage = planned.hadPage;
    node.report = std::move(planned.report);
    if (planned.directory) {
      node.identity = planned.directory->identity();
      node.owned = std::move(planned.directory);
      node.directory = node.owned.get();
      node.files = std::move(planned.files);
      node.below = std::move(planned.subdirectories);
      expand(node);
    }
    const Lock lock(mutex_);
    if (!node.owned) --held_;
    if (--node.parent->unplanned == 0) releaseIfWaiting(*node.parent);
    if (node.fate != SubdirectoryPlan::Fate::page) {
      settle(node);
      return;
    }
    if (node.children.empty()) {
      pages_.push_back(&node);
    } else {
      for (auto& child : node.children) plans_.push_back(child.get());
    }
  }

  // A directory whose subdirectories are all opened waits for their pages without its descriptor
  // when too many are held: its page opens it again.
  void releaseIfWaiting(Node& node) {
    if (&node == &root_ || node.unsettled == 0 || held_ < heldMost_ || !node.owned) return;
    node.owned.reset();
    node.directory = nullptr;
    --held_;
  }

  // The node's directory again, from the starting one down; it must be the one listed.
  std::unique_ptr<Directory> reopen(const Node& node, std::string& error) const {
    std::vector<const Node*> chain;
    for (const Node* at = &node; at != &root_; at = at->parent) chain.push_back(at);
    std::unique_ptr<Directory> held;
    Directory* at = root_.directory;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
      DirectoryOpening opened = at->openSubdirectory((*step)->name);
      if (!opened.directory) {
        error = std::move(opened.error);
        return nullptr;
      }
      held = std::move(opened.directory);
      at = held.get();
    }
    if (held->identity() != node.identity) {
      error = node.path + ": replaced by another directory since it was listed";
      return nullptr;
    }
    return held;
  }

  void writePage(Node& node) {
    std::unique_ptr<Directory> reopened;
    Directory* directory = node.directory;
    if (!directory) {
      std::string error;
      reopened = reopen(node, error);
      if (!reopened) {
        node.hadPage = false;  // what stands there now is not what was listed
        const Lock lock(mutex_);
        failed(node, std::move(error));
        return;
      }
      directory = reopened.get();
    }
    const PageExtras extras = extrasOf(node);
    auto page = batch_.newFile(*directory);
    auto playlist = settings_.playlist ? batch_.newFile(*directory) : nullptr;
    NoProgress unwatched;
    PageServices beneath{node.files.size() < kOwnPoolFrom ? serialRun_ : run_, PageFiles{*page, playlist.get()},
                         *directory, unwatched};
    const PageRequest request{node.path, node.files, start_.options, start_.texts, outputName_, start_.watched};
    GenerationResult result = writeOnePage(request, extras, beneath);
    node.files = NameList{};

    const Lock lock(mutex_);
    if (node.owned) {
      node.owned.reset();
      node.directory = nullptr;
      --held_;
    }
    if (!result.written) {
      failed(node, result.error);
      return;
    }
    node.rows = result.rows;
    node.folders = result.folders;
    node.tracks = std::move(result.libraryTracks);
    node.waiting = changedFiles(beneath.files);
    if (node.waiting.empty()) {
      filesOpen_ -= filesPerPage_;
      node.outcome = Node::Outcome::unchanged;
      settle(node);
      return;
    }
    filesOpen_ -= filesPerPage_ - node.waiting.size();
    if (playlist && playlist->leftUnchanged()) playlist.reset();
    if (page->leftUnchanged()) page.reset();
    if (playlist) node.openFiles.push_back(std::move(playlist));
    if (page) node.openFiles.push_back(std::move(page));
    queuedFiles_ += node.waiting.size();
    queued_.push_back(&node);
  }

  void failed(Node& node, std::string error) {
    filesOpen_ -= filesPerPage_;
    node.outcome = Node::Outcome::failed;
    node.report = std::move(error);
    settle(node);
  }

  // Puts one batch in place, groups in the order their pages were written: a parent's page is
  // never written before its subdirectories' pages are settled, so never in their batch.
  void commit(Lock& lock) {
    std::vector<Node*> nodes;
    std::vector<CommitGroup> groups;
    std::size_t files = 0;
    while (!queued_.empty() && (nodes.empty() || files + queued_.front()->waiting.size() <= batchFiles_)) {
      Node* node = queued_.front();
      queued_.pop_front();
      files += node->waiting.size();
      nodes.push_back(node);
      groups.push_back(node->waiting);
    }
    queuedFiles_ -= files;
    committing_ = true;
    std::vector<IoStatus> statuses;
    perform(lock, [&] { statuses = batch_.commit(groups); });
    committing_ = false;
    if (statuses.size() != nodes.size())
      statuses.resize(nodes.size(), IoStatus::failure("the batch was not put in place"));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      Node& node = *nodes[i];
      node.outcome = statuses[i] ? Node::Outcome::written : Node::Outcome::failed;
      if (!statuses[i]) node.report = std::move(statuses[i].message);
      filesOpen_ -= node.waiting.size();
      node.waiting.clear();
      node.openFiles.clear();
      settle(node);
    }
    changed_.notify_all();
  }

  // The node's page is in place, left alone or failed: its parent may be written once it is the
  // last of its parent's to get there.
  void settle(Node& node) {
    Node& parent = *node.parent;
    if (--parent.unsettled == 0 && &parent != &root_) pages_.push_back(&parent);
  }

  static RunServices withSerialFacts(RunServices run) {
    run.facts = makeSerialFactsSource;
    return run;
  }

  const PageRequest& start_;
  const RunServices& run_;
  const RunServices serialRun_;  // for directories too small for a pool of their own
  PageBatch& batch_;
  std::string_view outputName_;
  PlanSettings settings_;
  std::size_t filesPerPage_;
  std::size_t room_;        // files open at once, at most
  std::size_t batchFiles_;  // files a batch puts in place, at most: half the room, so the next can be written meanwhile
  std::size_t heldMost_;    // directories held open while they wait for their subdirectories
  bool library_;            // the pages carry the libraries below them
  std::string treeId_;
  std::string absolutePrefix_;  // the encoded link prefix when the addresses are whole, else empty
  Node root_;
  std::string topReport_;

  std::mutex mutex_;  // guards what follows, and the nodes' counts and outcomes
  std::condition_variable changed_;
  std::vector<Node*> plans_;  // taken last first, so the tree is walked deep before wide
  std::vector<Node*> pages_;
  std::deque<Node*> queued_;  // pages waiting for the batch, in the order written
  std::size_t queuedFiles_ = 0;
  std::size_t filesOpen_ = 0;
  std::size_t held_ = 0;
  std::size_t running_ = 0;
  bool committing_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  unsigned helpersMost_ = 0;
  unsigned helping_ = 0;  // helpers in work()
  Workers helpers_;       // last: joined before what they use goes
};

PageExtras treePageExtras(const std::vector<Subdirectory>& level, std::string relativeAddress,
                          std::vector<std::string> trail) {
  PageExtras extras;
  extras.relativeAddress = std::move(relativeAddress);
  extras.trail = std::move(trail);
  extras.recognised = true;
  for (const Subdirectory& sub : level) {
    if (sub.linked) extras.directories.push_back(sub.name);
  }
  return extras;
}

std::string subdirectoryAddress(std::string_view relative, std::string_view name, bool standardLinks) {
  std::string address(relative);
  appendLinkSegment(address, name, standardLinks);
  address += '/';
  return address;
}

PageTree::PageTree(Directory& top, const PageRequest& start, const RunServices& run)
    : top_(top), start_(start), run_(run) {}

PageTree::~PageTree() = default;

GenerationResult PageTree::run(Progress& progress) {
  PageBatch& batch = *run_.batch;
  std::unique_ptr<PageFile> page = batch.newFile(top_);
  std::unique_ptr<PageFile> playlist = start_.options.advanced.playlist ? batch.newFile(top_) : nullptr;
  PageServices starting{run_, PageFiles{*page, playlist.get()}, top_, progress};
  PageRun top(start_, starting);
  if (std::optional<GenerationResult> failed = top.begin()) return std::move(*failed);

  const PageBatch::Room room = batch.room(std::max(run_.threads, 1u));
  Work work(top_, start_, run_, room);
  work.run(room.threads);
  GenerationResult result = top.finish(work.extrasOf(work.root()));
  commitPage(batch, starting.files, result);
  batch.settle();
  work.collect(result);
  return result;
}

}  // namespace mp3tohtml
