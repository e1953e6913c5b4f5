#include "watch/page_watch.h"

#include <algorithm>

#include "generator/facts/facts_source.h"
#include "generator/playlist_writer.h"
#include "ports/file_system.h"
#include "ports/monotonic_clock.h"

namespace mp3tohtml {

PageWatch::PageWatch(const WatchRequest& request, const RunServices& run, const PageFiles& files, WatchServices& watch)
    : watch_(watch), options_(request.options), pages_(request, run, files, watch) {}

std::optional<std::string> PageWatch::start() {
  try {
    return pages_.watchAll();
  } catch (const ReadingStopped& stopped) {
    return stopped.what();
  }
}

std::optional<std::string> PageWatch::run() {
  for (;;) {
    std::optional<std::chrono::milliseconds> timeout;
    if (const std::optional<MonotonicClock::TimePoint> due = schedule_.nextDue()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - watch_.clock.now());
      timeout = std::max(left, std::chrono::milliseconds(0));
    }
    take(watch_.changes.wait(timeout));
    if (!interrupted()) writeDue();
    if (end_) return end_;
    if (stop_) return std::nullopt;
    if (rescan_) rescan();
  }
}

void PageWatch::take(const std::vector<ChangeEvent>& events) {
  const MonotonicClock::TimePoint now = watch_.clock.now();
  for (const ChangeEvent& event : events) take(event, now);
}

void PageWatch::take(const ChangeEvent& event, MonotonicClock::TimePoint now) {
  switch (event.kind) {
    case ChangeEvent::Kind::stop: stop_ = true; return;
    case ChangeEvent::Kind::overflow:
    case ChangeEvent::Kind::rescan: rescan_ = true; return;
    case ChangeEvent::Kind::gone: {
      WatchedDirectory* gone = pages_.tree().find(event.watch);
      if (!gone) return;
      if (gone == pages_.tree().top()) {
        end_ = goneReason(gone->path, event.gone);
        return;
      }
      // Its rows leave the page above, which sees no change of its own when a file system
      // mounted there goes.
      schedule_.forget(static_cast<std::uint64_t>(gone->watch));
      schedule_.changed(static_cast<std::uint64_t>(gone->parent->watch), now);
      pages_.drop(*gone);
      return;
    }
    case ChangeEvent::Kind::attributes:
      if (WatchedDirectory* changed = pages_.tree().find(event.watch); changed && changed->pageFailed) {
        schedule_.changed(static_cast<std::uint64_t>(changed->watch), now);
      }
      return;
    case ChangeEvent::Kind::entry:
      if (WatchedDirectory* changed = pages_.tree().find(event.watch); changed && counts(event, *changed)) {
        schedule_.changed(static_cast<std::uint64_t>(changed->watch), now);
      }
      return;
  }
}

// Only what a page can show: a hidden name (the page's own temporary files among them) is never
// listed, nor the page and its playlist, nor the cache's files, nor a partial download, nor a
// directory on a page of files alone.
bool PageWatch::counts(const ChangeEvent& event, const WatchedDirectory& directory) const {
  const std::string_view name = event.name;
  if (name.empty() || name.front() == '.') return false;
  if (name == pages_.outputName() || (options_.advanced.playlist && name == kPlaylistName)) return false;
  if (pages_.isCacheFile(directory, name)) return false;
  if (event.directory) return pages_.recursive();
  return !isSkippedEntry(name, options_.skipPartial);
}

// Deepest first, so that a new subdirectory's page is there before its parent links it.
void PageWatch::writeDue() {
  std::vector<WatchedDirectory*> due;
  for (const std::uint64_t key : schedule_.takeDue(watch_.clock.now())) {
    if (WatchedDirectory* directory = pages_.tree().find(static_cast<WatchId>(key))) due.push_back(directory);
  }
  std::sort(due.begin(), due.end(), [](const WatchedDirectory* a, const WatchedDirectory* b) {
    return a->depth != b->depth ? a->depth > b->depth : a->path < b->path;
  });
  std::vector<WatchId> order;
  for (const WatchedDirectory* directory : due) order.push_back(directory->watch);
  for (const WatchId watch : order) {
    // A page written before may have dropped it.
    WatchedDirectory* directory = pages_.tree().find(watch);
    if (!directory) continue;
    end_ = pages_.rewrite(*directory);
    if (end_) return;
    take(watch_.changes.wait(std::chrono::milliseconds(0)));
    if (interrupted()) break;
  }
  if (!end_) end_ = pages_.finishPass();
}

void PageWatch::rescan() {
  rescan_ = false;
  schedule_.clear();
  end_ = pages_.watchAgain();
  if (end_) return;
  pages_.rewriteAll();
  take(watch_.changes.wait(std::chrono::milliseconds(0)));
}

}  // namespace mp3tohtml
