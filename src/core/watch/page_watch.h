#pragma once

#include <optional>
#include <string>

#include "ports/change_source.h"
#include "watch/change_schedule.h"
#include "watch/watch_request.h"
#include "watch/watched_pages.h"

namespace mp3tohtml {

// Keeps the pages of a run current as their directories change: a changed directory's page is
// written again once the directory has been quiet for a moment, and a few times a second at
// most while changes keep coming; its own writes and temporary files are no change. Lost changes,
// or a rescan asked for, write every page again.
class PageWatch {
 public:
  PageWatch(const WatchRequest& request, const RunServices& run, const PageFiles& files, WatchServices& watch);

  // Watches the directory (with --recursive, every directory below it that gets a page) before
  // anything is written; the reason when it cannot, and then nothing is watched.
  std::optional<std::string> start();
  // What the first pass wrote, which the pages written later build on.
  void learn(const GenerationResult& firstPass) { pages_.learn(firstPass); }
  // How many directories it watches now.
  std::size_t directories() const { return pages_.tree().size(); }

  // Until asked to stop, after the page being written (nothing returned), or until the starting
  // directory goes (the reason).
  std::optional<std::string> run();

 private:
  void take(const std::vector<ChangeEvent>& events);
  void take(const ChangeEvent& event, MonotonicClock::TimePoint now);
  bool counts(const ChangeEvent& event, const WatchedDirectory& directory) const;
  void writeDue();
  void rescan();
  bool interrupted() const { return stop_ || rescan_ || end_; }

  WatchServices& watch_;
  const PageOptions& options_;
  WatchedPages pages_;
  ChangeSchedule schedule_;
  bool stop_ = false;
  bool rescan_ = false;
  std::optional<std::string> end_;
};

}  // namespace mp3tohtml
