// The changes real inotify reports, as the watch gets them: which count, which are dropped, and
// the signals read beside them.

#include "platform/posix/inotify_change_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_directory.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

// Opening for writing and closing is itself a change that inotify reports, even with no bytes
// written, which is why an empty marker file works. A failed ASSERT returns from this helper only,
// and the calling test goes on.
void writeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// An unnamed file of the directory, written.
int unnamedFile(const std::string& dir) {
  // O_TMPFILE takes the directory's path and needs write access in the flags. Without O_EXCL the
  // file may still be given a name later. The caller owns the descriptor, and an unnamed file is
  // gone once its last descriptor is closed.
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "bytes", 5), 5);
  return fd;
}

// Names the open file by following its link under /proc/self/fd; without AT_SYMLINK_FOLLOW linkat
// would try to link the /proc symlink itself. It fails if `path` already exists.
void linkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  ASSERT_EQ(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW), 0) << path;
}

std::string described(const ChangeEvent& event) {
  switch (event.kind) {
    case ChangeEvent::Kind::entry: return event.name + (event.directory ? "/" : "");
    case ChangeEvent::Kind::gone:
      return event.gone == ChangeEvent::Gone::moved     ? "(moved)"
             : event.gone == ChangeEvent::Gone::deleted ? "(deleted)"
                                                        : "(unmounted)";
    case ChangeEvent::Kind::attributes: return "(attributes)";
    case ChangeEvent::Kind::overflow: return "(overflow)";
    case ChangeEvent::Kind::rescan: return "(rescan)";
    case ChangeEvent::Kind::stop: return "(stop)";
  }
  return "?";
}

// The changes until one described as `last`, which is included, or until 20 s have passed.
std::vector<std::string> changesUntil(ChangeSource& source, const std::string& last) {
  std::vector<std::string> seen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    // The short wait lets the loop look at its deadline again even when nothing is reported.
    for (const ChangeEvent& event : source.wait(std::chrono::milliseconds(100))) {
      seen.push_back(described(event));
      // Returns in the middle of a batch: events that came after `last` in the same wait are
      // dropped and no later call sees them.
      if (seen.back() == last) return seen;
    }
  }
  // The extra entry makes the comparison fail and says what was missing, for instance "(no marker
  // within 20 s)".
  seen.push_back("(no " + last + " within 20 s)");
  return seen;
}

// Watched through an opening of its own, closed again: a directory held open is not deleted
// until it is closed.
WatchAdding watchDirectory(ChangeSource& source, const std::string& path) {
  DirectoryOpening opened = PosixDirectory::open(path, nullptr);
  EXPECT_NE(opened.directory, nullptr) << opened.error;
  // An ASSERT cannot be used in a function that returns a value, so a failed opening gives back an
  // empty result, and callers check its `watch`.
  if (!opened.directory) return {};
  return source.watch(*opened.directory, path);
}

// One action on the watched directory and the entries it must make the source report. `act` also
// gets an unwatched directory, for moves across the border.
struct ChangeCase {
  const char* name;
  std::function<void(const std::string& dir, const std::string& outside)> act;
  std::vector<std::string> counted;  // the entries reported, in order
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class InotifyChangeSourceTest : public ::testing::TestWithParam<ChangeCase> {};

// Each case acts on a watched directory holding old.mp3, then closes a marker file written there:
// what came before the marker is all the case made count.
TEST_P(InotifyChangeSourceTest, CountsWhatAPageCanShow) {
  TempDir dir;
  TempDir outside;
  // Both files are written before the watch is added, so their own making is not among the
  // changes.
  writeFile(dir.file("old.mp3"), "old");
  writeFile(outside.file("in.mp3"), "in");
  InotifyChangeSource source;
  ASSERT_EQ(source.failure(), "");
  const WatchAdding watched = watchDirectory(source, dir.path());
  ASSERT_TRUE(watched.watch) << watched.error;

  GetParam().act(dir.path(), outside.path());
  // Events of one inotify queue come in the order they happened, so once the marker is seen all
  // that the case caused has been read. No case has to wait a fixed time to show that nothing
  // came.
  writeFile(dir.file("marker"), "");
  std::vector<std::string> expected = GetParam().counted;
  expected.push_back("marker");
  // The whole list is compared: an extra report fails as much as a missing one.
  // APlainFileWhenClosed makes, fills and closes a.mp3, yet expects {"a.mp3", "marker"}, a single
  // entry for the file.
  EXPECT_EQ(changesUntil(source, "marker"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InotifyChangeSourceTest,
    ::testing::Values(
        ChangeCase{"APlainFileWhenClosed",
                   [](const std::string& d, const std::string&) { writeFile(d + "/a.mp3", "a"); },
                   {"a.mp3"}},
        ChangeCase{"ASymlinkAsItIsMade",
                   [](const std::string& d, const std::string&) {
                     ASSERT_EQ(::symlink("old.mp3", (d + "/l.mp3").c_str()), 0);
                   },
                   {"l.mp3"}},
        ChangeCase{"AHardLinkAsItIsMade",
                   [](const std::string& d, const std::string&) {
                     ASSERT_EQ(::link((d + "/old.mp3").c_str(), (d + "/h.mp3").c_str()), 0);
                   },
                   {"h.mp3"}},
        ChangeCase{"ADirectoryAsItIsMade",
                   [](const std::string& d, const std::string&) { ASSERT_EQ(::mkdir((d + "/sub").c_str(), 0755), 0); },
                   {"sub/"}},
        ChangeCase{"MovesInWithinAndOut",
                   [](const std::string& d, const std::string& o) {
                     ASSERT_EQ(::rename((o + "/in.mp3").c_str(), (d + "/in.mp3").c_str()), 0);
                     ASSERT_EQ(::rename((d + "/old.mp3").c_str(), (d + "/new.mp3").c_str()), 0);
                     ASSERT_EQ(::rename((d + "/in.mp3").c_str(), (o + "/back.mp3").c_str()), 0);
                   },
                   {"in.mp3", "old.mp3", "new.mp3", "in.mp3"}},
        ChangeCase{"DeletedAndAttributesChanged",
                   [](const std::string& d, const std::string&) {
                     ASSERT_EQ(::chmod((d + "/old.mp3").c_str(), 0600), 0);
                     ASSERT_EQ(::unlink((d + "/old.mp3").c_str()), 0);
                   },
                   {"old.mp3", "old.mp3"}},
        // A real file of a name like an unnamed file's: its every change counts.
        ChangeCase{"ARealFileNamedLikeAnUnnamedOne",
                   [](const std::string& d, const std::string&) {
                     writeFile(d + "/#12345", "real");
                     ASSERT_EQ(::chmod((d + "/#12345").c_str(), 0600), 0);
                     ASSERT_EQ(::rename((d + "/#12345").c_str(), (d + "/#67890").c_str()), 0);
                     ASSERT_EQ(::unlink((d + "/#67890").c_str()), 0);
                   },
                   // Made, closed, its mode, moved away: gone before its making is read, which counts then.
                   {"#12345", "#12345", "#12345", "#12345", "#67890", "#67890"}},
        ChangeCase{"ARealFileNamedLikeAnUnnamedOneMovedInAndAway",
                   [](const std::string& d, const std::string& o) {
                     writeFile(o + "/#4242", "real");
                     ASSERT_EQ(::rename((o + "/#4242").c_str(), (d + "/#4242").c_str()), 0);
                     ASSERT_EQ(::rename((d + "/#4242").c_str(), (o + "/#4242").c_str()), 0);
                   },
                   {"#4242", "#4242"}},
        // The directory's own mode: a page refused there may be written now.
        ChangeCase{"TheDirectorysOwnAttributes",
                   [](const std::string& d, const std::string&) { ASSERT_EQ(::chmod(d.c_str(), 0755), 0); },
                   {"(attributes)"}},
        // What the atomic page file writes before its page has a name.
        ChangeCase{"AnUnnamedFileNeverNamed",
                   [](const std::string& d, const std::string&) {
                     const int fd = unnamedFile(d);
                     ASSERT_EQ(::fchmod(fd, 0644), 0);
                     ::close(fd);
                   },
                   {}},
        ChangeCase{"AnUnnamedFileNamedThenClosed",
                   [](const std::string& d, const std::string&) {
                     const int fd = unnamedFile(d);
                     linkUnnamed(fd, d + "/whole.mp3");
                     ::close(fd);
                   },
                   {"whole.mp3"}},
        ChangeCase{"AnUnnamedFileClosedThenNamed",
                   [](const std::string& d, const std::string&) {
                     const int writer = unnamedFile(d);
                     const std::string self = "/proc/self/fd/" + std::to_string(writer);
                     const int reader = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
                     ASSERT_GE(reader, 0);
                     ::close(writer);
                     linkUnnamed(reader, d + "/whole.mp3");
                     ::close(reader);
                   },
                   {"whole.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Made with O_CREAT and no write, as `flock FILE` makes it: no close after a write ever tells of
// it, held open or closed; one that is written meanwhile counts when it is closed.
TEST(InotifyChangeSourceTest, AFileMadeWithoutWritingCountsOnceItIsQuiet) {
  for (const bool held : {false, true}) {
    TempDir dir;
    InotifyChangeSource source;
    const WatchAdding watched = watchDirectory(source, dir.path());
    ASSERT_TRUE(watched.watch) << watched.error;
    const int made = ::open(dir.file("made.mp3").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    if (!held) ::close(made);
    const int writing = ::open(dir.file("writing.mp3").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::write(writing, "bytes", 5), 5);
    EXPECT_EQ(changesUntil(source, "made.mp3"), std::vector<std::string>{"made.mp3"}) << "held: " << held;
    ::close(writing);
    EXPECT_EQ(changesUntil(source, "writing.mp3"), std::vector<std::string>{"writing.mp3"}) << "held: " << held;
    if (held) ::close(made);
  }
}

TEST(InotifyChangeSourceGoneTest, AWatchedDirectoryDeletedOrMovedAwayIsGone) {
  TempDir dir;
  const std::string deleted = dir.mkdir("deleted");
  const std::string moved = dir.mkdir("moved");
  InotifyChangeSource source;
  // Both directories are watched by one source, and their parent is not, so the deletion and the
  // move can only be learnt from the watches on the directories themselves.
  ASSERT_TRUE(watchDirectory(source, deleted).watch);
  ASSERT_TRUE(watchDirectory(source, moved).watch);

  ASSERT_EQ(::rmdir(deleted.c_str()), 0);
  EXPECT_EQ(changesUntil(source, "(deleted)"), std::vector<std::string>{"(deleted)"});
  // The new name is in the same parent; a changed path is enough for the directory to count as
  // moved away.
  ASSERT_EQ(::rename(moved.c_str(), dir.file("elsewhere").c_str()), 0);
  EXPECT_EQ(changesUntil(source, "(moved)"), std::vector<std::string>{"(moved)"});
}

// Its path swapped for a symlink to elsewhere between its opening and its watch: the watch is on
// the directory that was opened.
TEST(InotifyChangeSourceTest, TheWatchIsOnTheOpenedDirectoryWhateverItsPathNamesNow) {
  TempDir dir;
  const std::string path = dir.mkdir("watched");
  const std::string outside = dir.mkdir("outside");
  // This opening stays alive through the swap below, so it still refers to the directory first
  // found at `path`.
  DirectoryOpening opened = PosixDirectory::open(path, nullptr);
  ASSERT_NE(opened.directory, nullptr) << opened.error;
  ASSERT_EQ(::rename(path.c_str(), dir.file("moved").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
  InotifyChangeSource source;
  // The rename came before the watch, so it is not reported as a move. `path` now leads to
  // "outside", while the opening leads to "moved".
  ASSERT_TRUE(source.watch(*opened.directory, path).watch);

  // Written first on purpose: a watch that had followed the path would report outside.mp3 and
  // never inside.mp3, and the list below would show both mistakes.
  writeFile(outside + "/outside.mp3", "123");
  writeFile(dir.file("moved/inside.mp3"), "123");
  EXPECT_EQ(changesUntil(source, "inside.mp3"), std::vector<std::string>{"inside.mp3"});
}

TEST(InotifyChangeSourceTest, NothingComesOnceTheTimeoutHasPassed) {
  TempDir dir;
  InotifyChangeSource source;
  const WatchAdding watched = watchDirectory(source, dir.path());
  ASSERT_TRUE(watched.watch);
  // A timeout of zero only looks at what is already there; the second call has to let its 20 ms
  // run out and come back empty as well.
  EXPECT_EQ(source.wait(std::chrono::milliseconds(0)).size(), 0u);
  EXPECT_EQ(source.wait(std::chrono::milliseconds(20)).size(), 0u);
}

// In a child: the source blocks the signals it takes for the whole process.
TEST(InotifyChangeSourceSignalTest, HangUpAsksForARescanAndTerminateOrInterruptForAStop) {
  const std::optional<int> status = testing::inChild(
      [] {
        InotifyChangeSource source;
        // Each step has an exit code of its own, 10 to 13, because the exit status is all that the
        // parent compares.
        if (!source.failure().empty()) return 10;
        ::raise(SIGHUP);
        // The signal is raised before anyone waits for it. As the source has blocked it, it stays
        // pending until the wait reads it; unblocked, its default action would end the child. Each
        // signal is read before the next is raised, so the two stops cannot be taken for each
        // other.
        if (changesUntil(source, "(rescan)") != std::vector<std::string>{"(rescan)"}) return 11;
        ::raise(SIGTERM);
        if (changesUntil(source, "(stop)") != std::vector<std::string>{"(stop)"}) return 12;
        ::raise(SIGINT);
        if (changesUntil(source, "(stop)") != std::vector<std::string>{"(stop)"}) return 13;
        return 0;
      },
      std::chrono::seconds(60));
  // An empty status, which stands for a child without an exit code of its own, differs from 0 and
  // fails here too.
  EXPECT_EQ(status, 0);
}

// A user namespace of its own sets its own limit on watches, which leaves the machine's alone.
TEST(InotifyChangeSourceLimitTest, TooFewWatchesNameTheSetting) {
  TempDir dir;
  const std::string one = dir.mkdir("one");
  const std::string two = dir.mkdir("two");
  const std::optional<int> status = testing::inChild(
      [&] {
        // The kernel refuses a new user namespace to a process with several threads, and the limit
        // set in it must not touch the other tests; the child serves both needs.
        if (::unshare(CLONE_NEWUSER) != 0) return 77;
        // The temporary stream is flushed and closed at the end of this statement, so the limit is
        // written before the source adds a watch.
        std::ofstream("/proc/sys/user/max_inotify_watches") << 1;
        InotifyChangeSource source;
        // Takes the single watch allowed, so the one for `two` has to go over the limit. `first`
        // stays in place meanwhile.
        const WatchAdding first = watchDirectory(source, one);
        const WatchAdding second = watchDirectory(source, two);
        if (!first.watch) return 78;  // the limit could not be set
        if (second.watch || second.failure != WatchAdding::Failure::tooFewWatches) return 1;
        // Only the beginning is compared, since the number that follows depends on the machine's
        // setting.
        const std::string expected = two + ": too few inotify watches (fs.inotify.max_user_watches is ";
        if (second.error.rfind(expected, 0) != 0) {
          std::fprintf(stderr, "%s\n", second.error.c_str());
          return 2;
        }
        return 0;
      },
      std::chrono::seconds(60));
  // 77 means the test cannot be run here and is skipped; 78 means the namespace was made but even
  // the first watch failed, which counts as a failure and not as a skip.
  if (status == 77) GTEST_SKIP() << "no user namespace can be made here";
  ASSERT_NE(status, 78) << "the user namespace's limit on watches could not be set";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace mp3tohtml
