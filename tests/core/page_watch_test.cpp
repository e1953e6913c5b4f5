// The watch's decisions, driven by scripted changes on a clock of the test's own: which pages are
// written when, in which order, and what ends the watch. The directories are real; the pages go
// to memory.

#include "watch/page_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "support/generator_fakes.h"
#include "support/page_batches.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using std::chrono::milliseconds;
using testing::TempDir;

// Time stands still until the scripted source moves it, so a page's time in these tests is exact
// and no test sleeps. It starts at the clock's epoch, which ms() counts from.
class TestClock final : public MonotonicClock {
 public:
  TimePoint now() override { return time; }
  int ms() const { return static_cast<int>(std::chrono::duration_cast<milliseconds>(time.time_since_epoch()).count()); }
  TimePoint time{};
};

// A change the script delivers at its time, to the watch of the directory at `path`.
struct Scripted {
  int ms;
  ChangeEvent::Kind kind;
  // Empty for an overflow or a stop, which belong to no directory; such a change is delivered with
  // watch -1.
  std::string path;
  std::string name = {};
  bool directory = false;
};

Scripted entry(int ms, std::string path, std::string name, bool directory = false) {
  return Scripted{ms, ChangeEvent::Kind::entry, std::move(path), std::move(name), directory};
}

// Delivers the script on the test's clock, moving it on as the watch waits; once the script is
// done and nothing is due, asks the watch to stop.
class ScriptedChanges final : public ChangeSource {
 public:
  explicit ScriptedChanges(TestClock& clock) : clock_(clock) {}

  // Entries with equal times keep the order they were added in, as a multimap promises, so a test
  // can rely on the order of changes at the same millisecond.
  void add(Scripted change) { script_.insert({change.ms, std::move(change)}); }

  // A refused path gives a failure and no watch id. Otherwise the id is a fresh one; ids aren't
  // reused, so an old id can't come to mean another directory.
  WatchAdding watch(Directory&, std::string_view path) override {
    WatchAdding added;
    if (refused.count(std::string(path))) {
      added.failure = WatchAdding::Failure::tooFewWatches;
      added.error = std::string(path) + ": too few inotify watches";
      return added;
    }
    added.watch = next_++;
    watched[*added.watch] = std::string(path);
    return added;
  }
  void unwatch(WatchId watch) override { watched.erase(watch); }

  // Returns nothing when the timeout runs out before the next change, moving the clock on by
  // exactly that timeout. Otherwise the clock jumps to the change. With the script done, a wait
  // with a bound means a page is still due, so it just times out; one without a bound gets the
  // stop.
  std::vector<ChangeEvent> wait(std::optional<milliseconds> timeout) override {
    waits.push_back(timeout);
    if (script_.empty()) {
      if (timeout) {
        clock_.time += *timeout;
        return {};
      }
      ChangeEvent stop;
      stop.kind = ChangeEvent::Kind::stop;
      return {stop};
    }
    const int next = script_.begin()->first;
    // A change falling exactly at the end of the timeout is still delivered. At 1000 with 250 to
    // wait, one at 1100 or 1250 comes through and one at 1251 doesn't.
    if (timeout && next > clock_.ms() + timeout->count()) {
      clock_.time += *timeout;
      return {};
    }
    // A change may be added for a time already reached, as the stop test does from its callback.
    // The maximum keeps the clock from going backwards.
    clock_.time = std::max(clock_.time, TestClock::TimePoint(milliseconds(next)));
    std::vector<ChangeEvent> events;
    // All that is due comes in one batch, as changes of the same millisecond would from a real
    // source.
    while (!script_.empty() && script_.begin()->first <= clock_.ms()) {
      const Scripted& change = script_.begin()->second;
      ChangeEvent event;
      event.kind = change.kind;
      // Looked up at delivery and not when the script was written, so a directory watched
      // meanwhile is found and one no longer watched gives -1.
      event.watch = idOf(change.path);
      event.name = change.name;
      event.directory = change.directory;
      events.push_back(event);
      script_.erase(script_.begin());
    }
    return events;
  }

  WatchId idOf(const std::string& path) const {
    for (const auto& [watch, watchedPath] : watched) {
      if (watchedPath == path) return watch;
    }
    // No valid id, since next_ starts at 1 and counts up.
    return -1;
  }

  std::map<WatchId, std::string> watched;
  std::set<std::string> refused;  // paths whose watch fails for want of watches
  // Each timeout asked for, in order; an empty one is a wait without bound.
  std::vector<std::optional<milliseconds>> waits;

 private:
  TestClock& clock_;
  std::multimap<int, Scripted> script_;
  WatchId next_ = 1;
};

// The real directories, or none for want of descriptors while it is short of them.
class RationedFileSystem final : public FileSystem {
 public:
  DirectoryOpening openDirectory(std::string_view path) override {
    // Thrown rather than returned, so the watch has to catch it to go on. The tests turn the flag
    // off again from a report callback.
    if (shortOfDescriptors) throw ReadingStopped(std::string(path) + ": Too many open files");
    return files_.openDirectory(path);
  }
  bool shortOfDescriptors = false;

 private:
  PosixFileSystem files_;
};

struct Written {
  std::string path;
  int ms;
  bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* out) { *out << w.path << " at " << w.ms; }

class RecordingReports final : public WatchReports {
 public:
  explicit RecordingReports(TestClock& clock) : clock_(clock) {}
  // The page is recorded with the test clock's time before the callback runs, so a callback that
  // adds a change sees this page already counted.
  void written(const WrittenPage& page) override {
    pages.push_back({page.path, clock_.ms()});
    if (onWritten) onWritten();
  }
  // Tests use the callback to lift a fault once it has been reported: the first try fails and the
  // next one succeeds.
  void report(std::string_view line) override {
    lines.emplace_back(line);
    if (onReport) onReport();
  }
  std::vector<Written> pages;
  std::vector<std::string> lines;
  std::function<void()> onReport;
  std::function<void()> onWritten;

 private:
  TestClock& clock_;
};

class PageWatchTest : public ::testing::Test {
 protected:
  PageWatchTest() { dir.write("a.mp3", "123"); }

  std::string top() const { return dir.path(); }
  std::string below(const char* name) const { return dir.file(name); }
  std::string pageOf(const std::string& directory) const { return directory + "/index.html"; }

  // Built at first use, so that a test body can still set options, services and refusals. These
  // must be set before the first call to watch() or run().
  PageWatch& watch() {
    if (!watch_) watch_.emplace(request, services, PageFiles{page, &playlist}, watching);
    return *watch_;
  }
  // Watches, then runs the script through.
  std::optional<std::string> run() {
    const std::optional<std::string> failed = watch().start();
    // Nothing returned means the start succeeded. What run() returns below is nothing after a
    // stop, or the reason the watch ended.
    EXPECT_EQ(failed, std::nullopt);
    return watch().run();
  }

  TempDir dir;
  PageOptions options;
  PageTexts texts;
  TestClock clock;
  ScriptedChanges changes{clock};
  RecordingReports reports{clock};
  RationedFileSystem files;
  testing::MemoryPageFile page;
  testing::MemoryPageFile playlist;
  testing::FixedClock wallClock{DateTime{}};
  testing::MemoryPageBatch batch;
  RunServices services{files, wallClock, makeSerialFactsSource, nullptr, &batch};
  WatchServices watching{changes, clock, reports};
  WatchRequest request{dir.path(), options, texts, ""};

 private:
  // Declared last and so destroyed first, while the sources, files and reports it works with still
  // exist.
  std::optional<PageWatch> watch_;
};

// The quiet time is 250 ms and starts over with each change: 1100 + 250 gives 1350. Counted from
// the first change, the page would have come at 1250 without waiting for c.mp3's quiet time.
TEST_F(PageWatchTest, APageIsWrittenOnceTheDirectoryIsQuietAndWaitsForNothingElse) {
  changes.add(entry(1000, top(), "b.mp3"));
  changes.add(entry(1100, top(), "c.mp3"));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 1350}}));
  EXPECT_EQ(reports.lines, std::vector<std::string>{});
  // Waited for the first change without a bound, then for the page's time, then for nothing.
  EXPECT_EQ(changes.waits.front(), std::nullopt);
  EXPECT_EQ(changes.waits.back(), std::nullopt);
}

TEST_F(PageWatchTest, WhatNoPageShowsIsNoChange) {
  // Makes index.m3u one of the run's own files, like index.html. Without this, writing the pair
  // would itself look like a change and set off the next page.
  options.advanced.playlist = true;
  for (const char* name :
       {"index.html", "index.m3u", ".index.html.Ab12Cd", ".hidden.mp3", "_partial.mp3", "&partial.mp3"}) {
    changes.add(entry(100, top(), name));
  }
  changes.add(entry(100, top(), "folder", true));  // a page of files alone has no directory rows
  // A change without a name says nothing about an entry, so it sets off no page either.
  changes.add(entry(100, top(), ""));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.pages, std::vector<Written>{});
}

// The same name as in the test above, now a change because the page would list it: 100 + 250 gives
// 350.
TEST_F(PageWatchTest, PartialNamesCountWhenTheyAreListed) {
  options.skipPartial = false;
  changes.add(entry(100, top(), "_partial.mp3"));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 350}}));
}

// Three directories come due together at 350 and are written deepest first. "a" lies between two
// of them but has no change of its own until 3000, so its page waits until 3250.
TEST_F(PageWatchTest, DeeperPagesComeFirstAndEachDirectoryOnlyForItsOwnChanges) {
  options.advanced.recursive = true;
  const std::string a = dir.mkdir("a");
  const std::string deep = dir.mkdir("a/deep");
  const std::string b = dir.mkdir("b");
  changes.add(entry(100, top(), "x.mp3"));
  changes.add(entry(100, deep, "y.mp3"));
  changes.add(entry(100, b, "z.mp3"));
  changes.add(entry(3000, a, "w.mp3"));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.pages,
            (std::vector<Written>{{pageOf(deep), 350}, {pageOf(b), 350}, {pageOf(top()), 350}, {pageOf(a), 3250}}));
  EXPECT_EQ(changes.watched.size(), 4u);
}

TEST_F(PageWatchTest, ANewSubdirectoryIsWatchedAndPagedBeforeItsParent) {
  options.advanced.recursive = true;
  changes.add(entry(100, top(), "new", true));
  // Started by hand and not through run(), because "new" must be made after the start; otherwise
  // the start would already find and watch it.
  ASSERT_EQ(watch().start(), std::nullopt);
  dir.mkdir("new");
  dir.mkdir("new/inner");
  dir.write("new/inner/song.mp3", "123");
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{
                               {pageOf(below("new/inner")), 350}, {pageOf(below("new")), 350}, {pageOf(top()), 350}}));
  // The script tells of "new" alone. The watch has to look inside it and take up "new/inner" by
  // itself, or later songs there would go unseen.
  EXPECT_NE(changes.idOf(below("new/inner")), -1);
}

TEST_F(PageWatchTest, ADirectoryThatWentIsNoLongerWatchedNorPaged) {
  options.advanced.recursive = true;
  const std::string gone = dir.mkdir("gone");
  // Would be due at 350, but the directory goes at 200 and takes its pending page with it. What
  // remains is the parent's page at 200 + 250.
  changes.add(entry(100, gone, "x.mp3"));
  changes.add(Scripted{200, ChangeEvent::Kind::gone, gone});
  changes.add(entry(200, top(), "gone", true));
  ASSERT_EQ(watch().start(), std::nullopt);
  std::filesystem::remove(gone);
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 450}}));
  EXPECT_EQ(changes.idOf(gone), -1);
}

// A file system unmounted from a subdirectory: the subdirectory's watch goes, its parent sees
// nothing, and the parent's page is written all the same.
TEST_F(PageWatchTest, ADirectoryThatWentTakesItsParentsPageAlong) {
  options.advanced.recursive = true;
  const std::string mounted = dir.mkdir("mounted");
  // Just the watch goes; the directory stays on disk, as a mount point does. Both pages therefore
  // come at 450, the child's first, and the directory is watched anew.
  changes.add(Scripted{200, ChangeEvent::Kind::gone, mounted});
  ASSERT_EQ(watch().start(), std::nullopt);
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(mounted), 450}, {pageOf(top()), 450}}));
  EXPECT_NE(changes.idOf(mounted), -1);
}

// The page for b.mp3 would be due at 350. The directory goes at 200, which ends the watch before
// that, so no page is written and the change at 300 isn't reached.
TEST_F(PageWatchTest, TheStartingDirectoryGoneEndsTheWatch) {
  changes.add(entry(100, top(), "b.mp3"));
  changes.add(Scripted{200, ChangeEvent::Kind::gone, top()});
  changes.add(entry(300, top(), "c.mp3"));
  EXPECT_EQ(run(), top() + ": the directory was deleted");
  EXPECT_EQ(reports.pages, std::vector<Written>{});
}

// The system tells only once nothing holds the directory open any more; a change seen meanwhile
// finds it gone.
TEST_F(PageWatchTest, TheStartingDirectoryFoundGoneEndsTheWatch) {
  changes.add(entry(100, top(), "b.mp3"));
  ASSERT_EQ(watch().start(), std::nullopt);
  std::filesystem::remove_all(top());
  EXPECT_EQ(watch().run(), top() + ": No such file or directory");
}

// The path still leads to a directory, but not to the one being watched. Comparing paths wouldn't
// notice; the watch must end without writing a page into the newcomer.
TEST_F(PageWatchTest, TheStartingDirectoryFoundReplacedEndsTheWatch) {
  changes.add(entry(100, top(), "b.mp3"));
  ASSERT_EQ(watch().start(), std::nullopt);
  std::filesystem::rename(top(), top() + ".old");
  std::filesystem::create_directory(top());
  EXPECT_EQ(watch().run(), top() + ": the directory was moved away");
  // The renamed directory lies beside the temporary one and not in it, so the test removes it
  // itself.
  std::filesystem::remove_all(top() + ".old");
  EXPECT_EQ(reports.pages, std::vector<Written>{});
}

// A modern page holds the library below it: the pages above those that changed are written
// too, each once a pass, after every page below them.
TEST_F(PageWatchTest, WithLibrariesThePagesAboveComeOnceAPassAfterThoseBelow) {
  // The changes in "a/deep" and "b" both reach the top page, which is still written once at 350,
  // after everything below it. At 3250 just "b" and the top follow, since nothing below "a"
  // changed.
  options.advanced.recursive = true;
  options.advanced.style = PageStyle::modern;
  const std::string a = dir.mkdir("a");
  const std::string deep = dir.mkdir("a/deep");
  const std::string b = dir.mkdir("b");
  changes.add(entry(100, deep, "y.mp3"));
  changes.add(entry(100, b, "z.mp3"));
  changes.add(entry(3000, b, "w.mp3"));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(deep), 350},
                                                 {pageOf(b), 350},
                                                 {pageOf(a), 350},
                                                 {pageOf(top()), 350},
                                                 {pageOf(b), 3250},
                                                 {pageOf(top()), 3250}}));
}

TEST_F(PageWatchTest, AStopIsTakenAfterThePageBeingWritten) {
  options.advanced.recursive = true;
  const std::string a = dir.mkdir("a");
  const std::string b = dir.mkdir("b");
  changes.add(entry(100, a, "x.mp3"));
  changes.add(entry(100, b, "y.mp3"));
  changes.add(entry(400, top(), "z.mp3"));
  // As the first page is written.
  reports.onWritten = [&] { changes.add(Scripted{clock.ms(), ChangeEvent::Kind::stop, ""}); };
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(a), 350}}));
}

TEST_F(PageWatchTest, ARescanWritesEveryPageAndWatchesWhatWasMissed) {
  options.advanced.recursive = true;
  const std::string a = dir.mkdir("a");
  changes.add(entry(100, a, "x.mp3"));
  // An overflow means changes were lost, so each page is written at once, at 200, without the
  // quiet time. That covers the change at 100 as well: "a" isn't written again at 350.
  changes.add(Scripted{200, ChangeEvent::Kind::overflow, ""});
  EXPECT_EQ(watch().start(), std::nullopt);
  const std::string missed = dir.mkdir("missed");  // made with no change seen
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 200}, {pageOf(a), 200}, {pageOf(missed), 200}}));
  EXPECT_NE(changes.idOf(missed), -1);
  // The starting directory, "a" and "missed". The rescan adds the one it lacked and doesn't watch
  // the others twice.
  EXPECT_EQ(changes.watched.size(), 3u);
}

TEST_F(PageWatchTest, TooFewWatchesAtTheStartWatchNothing) {
  options.advanced.recursive = true;
  dir.mkdir("a");
  dir.mkdir("b");
  changes.refused.insert(below("b"));
  EXPECT_EQ(watch().start(), below("b") + ": too few inotify watches");
  // A start is all or nothing: the watches made before the refusal are given up again.
  EXPECT_EQ(changes.watched, (std::map<WatchId, std::string>{}));
}

TEST_F(PageWatchTest, TooFewWatchesLaterAreReportedAndTheRestStaysWatched) {
  options.advanced.recursive = true;
  // Stays refused throughout, so the second try at 1250 fails like the first. That is why the same
  // line is expected twice, once for each pass.
  changes.refused.insert(below("new"));
  changes.add(entry(100, top(), "new", true));
  changes.add(entry(1000, top(), "b.mp3"));
  ASSERT_EQ(watch().start(), std::nullopt);
  dir.mkdir("new");
  EXPECT_EQ(watch().run(), std::nullopt);
  // The new directory is paged all the same; its parent's next change tries its watch again.
  EXPECT_EQ(
      reports.pages,
      (std::vector<Written>{
          {pageOf(below("new")), 350}, {pageOf(top()), 350}, {pageOf(below("new")), 1250}, {pageOf(top()), 1250}}));
  EXPECT_EQ(reports.lines, std::vector<std::string>(2, below("new") + ": too few inotify watches"));
}

// The first try at 350 fails and isn't repeated on a timer. The next change, at 1000, brings the
// page at 1250, when the report callback has lifted the fault.
TEST_F(PageWatchTest, APageThatCannotBeWrittenIsReportedAndTriedAgainAtTheNextChange) {
  changes.add(entry(100, top(), "b.mp3"));
  changes.add(entry(1000, top(), "c.mp3"));
  batch.failOpen = true;
  reports.onReport = [&] { batch.failOpen = false; };
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"index.html: Permission denied"});
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 1250}}));
}

// Its folder's mode mended: no file need change for the page to come.
TEST_F(PageWatchTest, APageThatFailedIsTriedAgainWhenItsDirectorysAttributesChange) {
  options.advanced.recursive = true;
  const std::string a = dir.mkdir("a");
  changes.add(entry(100, a, "b.mp3"));
  // A change of attributes counts here because the last page of "a" failed at 350. The ones at
  // 2000 find both directories with no failed page and cause nothing.
  changes.add(Scripted{1000, ChangeEvent::Kind::attributes, a});
  // Of directories whose last pages were written: nothing to try again.
  changes.add(Scripted{2000, ChangeEvent::Kind::attributes, a});
  changes.add(Scripted{2000, ChangeEvent::Kind::attributes, top()});
  ASSERT_EQ(watch().start(), std::nullopt);
  batch.failOpen = true;
  reports.onReport = [&] { batch.failOpen = false; };
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"index.html: Permission denied"});
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(a), 1250}}));
}

TEST_F(PageWatchTest, RunningOutOfDescriptorsIsReportedAndTriedAgainAtTheNextChange) {
  changes.add(entry(100, top(), "b.mp3"));
  changes.add(entry(1000, top(), "c.mp3"));
  ASSERT_EQ(watch().start(), std::nullopt);
  // Set after the start, which has to open the directories itself and would fail with the shortage
  // already on.
  files.shortOfDescriptors = true;
  reports.onReport = [&] { files.shortOfDescriptors = false; };
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.lines, std::vector<std::string>{top() + ": Too many open files"});
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 1250}}));
}

TEST_F(PageWatchTest, ARescanShortOfDescriptorsIsReportedAndTheWatchGoesOn) {
  options.advanced.recursive = true;
  const std::string a = dir.mkdir("a");
  changes.add(Scripted{200, ChangeEvent::Kind::overflow, ""});
  changes.add(entry(1000, a, "b.mp3"));
  ASSERT_EQ(watch().start(), std::nullopt);
  // The shortage meets the rescan itself and is lifted by the report, so the pages still come at
  // 200. The page at 1250 shows that the watch of "a" outlived the failure.
  files.shortOfDescriptors = true;
  reports.onReport = [&] { files.shortOfDescriptors = false; };
  EXPECT_EQ(watch().run(), std::nullopt);
  EXPECT_EQ(reports.lines, std::vector<std::string>{top() + ": Too many open files"});
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(top()), 200}, {pageOf(a), 200}, {pageOf(a), 1250}}));
}

TEST_F(PageWatchTest, RunningOutOfMemoryIsReportedAndTriedAgainAtTheNextChange) {
  options.advanced.recursive = true;
  const std::string a = dir.mkdir("a");
  changes.add(entry(100, a, "b.mp3"));
  changes.add(entry(1000, a, "c.mp3"));
  services.facts = [&](Directory& directory, const FactsPlan& plan) -> std::unique_ptr<FactsSource> {
    // Runs out of memory by the clock and not by a count: the try at 350 throws, the one at 1250
    // gets the usual source.
    if (clock.ms() < 1000) throw std::bad_alloc();
    return makeSerialFactsSource(directory, plan);
  };
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"out of memory"});
  EXPECT_EQ(reports.pages, (std::vector<Written>{{pageOf(a), 1250}}));
  // The page begun when the memory ran out must be given up and not committed.
  EXPECT_GE(page.abandons, 1);
}

}  // namespace
}  // namespace mp3tohtml
