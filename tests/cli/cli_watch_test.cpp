// --watch on real directories with real inotify. Every wait is bounded: a page that does not show
// what it should within 20 s fails the test, and the run is killed at the end whatever happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faults/directory_fixture.h"
#include "faults/watched_run.h"
#include "support/cli_runner.h"
#include "support/mp3_fixtures.h"
#include "support/system_user.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

// The one limit for both polling in waitFor and waiting for the exit in run.wait. Each wait starts
// its own 20 s, so a failing test with several waits can take a multiple of it.
constexpr auto kBound = std::chrono::seconds(20);

// The options come by value, so the caller's vector stays as it was and can serve a plain run
// afterwards. {"--recursive"} and "/t" give the program, --watch, --recursive, /t.
std::vector<std::string> watchArgs(std::vector<std::string> options, const std::string& dir) {
  options.insert(options.begin(), {MP3TOHTML_CLI, "--watch"});
  options.push_back(dir);
  return options;
}

// Whether `done` came true before the bound, or before the run ended.
bool waitFor(WatchedRun& run, const std::function<bool()>& done) {
  // A steady clock, so that setting the system time neither shortens nor stretches the wait.
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    // The run can print its last words between the look above and this one, so an ended run gets
    // one more look before the answer is no.
    if (!run.running()) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last sleep can end past the bound; what came true during it still counts.
  return done();
}

// No page yet reads as an empty one, so a poll for a row goes on polling instead of throwing. It
// also means that a wait for a row to be gone is satisfied while there is no page at all.
std::string pageIn(const std::string& dir) {
  std::error_code missing;
  if (!std::filesystem::exists(dir + "/index.html", missing)) return "";
  return readFile(dir + "/index.html");
}

// Matches the whole attribute up to its closing quote, so "/a.mp3" is not found in a link to
// "/a.mp3x". The address is the one on the page: from the starting directory, with a leading slash
// and percent-encoded.
bool lists(const std::string& page, const std::string& address) {
  return page.find("HREF=\"" + address + "\"") != std::string::npos;
}

// Counts matches that do not overlap: the search goes on behind each match. `part` must not be
// empty, or the search would stay at the same place for good.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
  return found;
}

// Pages written, or found as they would be written and left alone.
std::size_t written(const WatchedRun& run) {
  // A total since the run started, not since the last look. Tests therefore wait for sums: 2 pages
  // at the start and 1 for a change make 3.
  return count(run.outSoFar(), "Wrote ") + count(run.outSoFar(), "Unchanged ");
}

// Standard error without the line that says, after the first pass, what is watched.
std::string afterWatching(const std::string& err) {
  // The pattern takes the line's newline with it, so a run that reported nothing else leaves
  // exactly "". Just the first match goes: a second such line would stay and fail the comparison.
  static const std::regex watching("^Watching [0-9]+ director(y|ies) under .* \\(Ctrl-C stops\\)\n");
  return std::regex_replace(err, watching, "", std::regex_constants::format_first_only);
}

// For runs that should have reported nothing: a run whose standard error holds an expected report
// is killed and waited for by the test itself. The result tells about the exit code alone; stray
// errors fail the test without changing it. Callers that go on to read or replace pages assert the
// result, since the watch must be gone by then.
bool stopsCleanly(WatchedRun& run) {
  run.kill(SIGTERM);
  const WatchedOutcome outcome = run.wait(kBound);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(afterWatching(outcome.err), "");
  return outcome.exitCode == 0;
}

// `counted` is the number with its noun, as the line on standard error words it, so that singular
// and plural are both checked.
struct WatchingCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> subdirectories;
  const char* counted;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const WatchingCase& c, std::ostream* os) { *os << c.name; }

class CliWatchingLineTest : public ::testing::TestWithParam<WatchingCase> {};

TEST_P(CliWatchingLineTest, AfterTheFirstPassItSaysOnceWhatItWatches) {
  TempDir dir;
  for (const std::string& below : GetParam().subdirectories) dir.mkdir(below);
  dir.write("a.mp3", "123");
  WatchedRun run(watchArgs(GetParam().options, dir.path()), {kFixedEpoch});
  const std::string line = std::string("Watching ") + GetParam().counted + " under " + dir.path() + " (Ctrl-C stops)\n";
  // Compares all of standard error, so anything printed before or after the line fails here as
  // well.
  ASSERT_TRUE(waitFor(run, [&] { return run.errSoFar() == line; })) << run.errSoFar();
  // A rescan writes every page again and says nothing more.
  const std::size_t before = written(run);
  // The count was taken before the signal, so any page above it comes after the first pass.
  run.kill(SIGHUP);
  ASSERT_TRUE(waitFor(run, [&] { return written(run) > before; })) << run.outSoFar();
  // Not stopsCleanly, which strips the line about watching: here it must still be there once, and
  // alone, after the rescan.
  run.kill(SIGTERM);
  const WatchedOutcome outcome = run.wait(kBound);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, line);
}

// The starting directory counts too: "a", "a/b" and "c" make 4 with it, while "below" adds nothing
// to 1 without --recursive.
INSTANTIATE_TEST_SUITE_P(Trees, CliWatchingLineTest,
                         ::testing::Values(WatchingCase{"OneDirectory", {}, {"below"}, "1 directory"},
                                           WatchingCase{"ATree", {"--recursive"}, {"a", "a/b", "c"}, "4 directories"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliWatchTest, FilesCopiedInAppearAndDeletedOrRenamedOnesLeave) {
  TempDir dir;
  dir.write("old.mp3", "123");
  WatchedRun run(watchArgs({}, dir.path()), {kFixedEpoch});
  // The first page must be out before anything changes. Otherwise the first pass could pick up the
  // copy by itself and the test would show nothing about watching.
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  ASSERT_NO_THROW(std::filesystem::copy_file(dir.file("old.mp3"), dir.file("copy.mp3")));
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/copy.mp3"); }));
  std::filesystem::remove(dir.file("old.mp3"));
  EXPECT_TRUE(waitFor(run, [&] { return !lists(pageIn(dir.path()), "/old.mp3"); }));
  std::filesystem::rename(dir.file("copy.mp3"), dir.file("renamed.mp3"));
  // Both names are looked up in one reading of the page, so the new row and the missing old one
  // belong to the same page.
  EXPECT_TRUE(waitFor(run, [&] {
    const std::string page = pageIn(dir.path());
    return lists(page, "/renamed.mp3") && !lists(page, "/copy.mp3");
  }));
  // With --watch the page never lists itself.
  EXPECT_FALSE(lists(pageIn(dir.path()), "/index.html"));
  stopsCleanly(run);
}

TEST(CliWatchTest, ANewSubdirectoryGetsItsPageAndARowInItsParentAndIsFollowed) {
  TempDir dir;
  WatchedRun run(watchArgs({"--recursive"}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  dir.mkdir("new");
  // Written right behind the mkdir, without waiting: the file may be there before the new
  // directory is watched, and must be listed either way.
  dir.write("new/first.mp3", "123");
  EXPECT_TRUE(waitFor(run, [&] {
    return lists(pageIn(dir.path()), "/new/index.html") && lists(pageIn(dir.file("new")), "/new/first.mp3");
  })) << run.outSoFar();
  // The directory's page already stands, so this row can come only from following the new
  // directory itself.
  dir.write("new/second.mp3", "123");
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.file("new")), "/new/second.mp3"); }));
  std::filesystem::remove_all(dir.file("new"));
  EXPECT_TRUE(waitFor(run, [&] { return !lists(pageIn(dir.path()), "/new/index.html"); }));
  stopsCleanly(run);
}

TEST(CliWatchTest, ADirectoryAtANewSubdirectorysPageNameFailsItsPageUntilItGoes) {
  TempDir dir;
  // The run watches a directory below the temporary one, so that "staged" can be built beside it,
  // out of its sight.
  const std::string watched = dir.mkdir("watched");
  WatchedRun run(watchArgs({"--recursive"}, watched), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  dir.mkdir("staged/index.html");
  dir.write("staged/song.mp3", "123");
  // One rename brings the directory in complete, with the obstacle already at its page's name.
  // Built in place, it could get a page before the obstacle was there.
  std::filesystem::rename(dir.file("staged"), watched + "/blocked");
  // Made after the rename and used as a marker: once its row shows, the parent's page has been
  // written with the blocked directory in place, and the missing row below means something.
  dir.write("watched/a.mp3", "123");
  const std::string report = "mp3tohtml: " + watched + "/blocked/index.html: Is a directory\n";
  ASSERT_TRUE(waitFor(run, [&] { return lists(pageIn(watched), "/a.mp3"); })) << run.errSoFar();
  EXPECT_FALSE(lists(pageIn(watched), "/blocked/index.html"));
  // Just the beginning is compared, because the report may come more than once while the obstacle
  // stands.
  EXPECT_TRUE(afterWatching(run.errSoFar()).starts_with(report)) << run.errSoFar();

  // Once it goes, the next change above gives the subdirectory its page and its row.
  std::filesystem::remove(watched + "/blocked/index.html");
  dir.write("watched/b.mp3", "123");
  EXPECT_TRUE(waitFor(run, [&] {
    return lists(pageIn(watched), "/blocked/index.html") && lists(pageIn(watched + "/blocked"), "/blocked/song.mp3");
  })) << run.errSoFar();
  // The report may be repeated any number of times, but nothing else may stand there: the copies
  // found, times the length of one, must make up the whole text. Two copies of 70 characters need
  // exactly 140.
  EXPECT_EQ(count(run.errSoFar(), report) * report.size(), afterWatching(run.errSoFar()).size()) << run.errSoFar();
  run.kill(SIGTERM);
  EXPECT_EQ(run.wait(kBound).exitCode, 0);
}

TEST(CliWatchTest, APartialDownloadNeverAppearsUntilItHasItsName) {
  TempDir dir;
  WatchedRun run(watchArgs({}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  // Held open across two writes, as a download does. The file is on disk from here on, so each
  // page written later could list it.
  const int partial = ::open(dir.file("_song.mp3").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(partial, 0);
  ASSERT_EQ(::write(partial, "half", 4), 4);
  dir.write("other.mp3", "123");
  // The other file's row proves that a page was written while the partial one was there; without
  // it, the absence checked below could just mean that no page had come.
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/other.mp3"); }));
  ASSERT_EQ(::write(partial, " and the rest", 13), 13);
  ::close(partial);
  // By now the partial file is complete and closed, yet still must not show: its name decides, not
  // whether somebody is writing it.
  dir.write("third.mp3", "123");
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/third.mp3"); }));
  // A plain search for the end of the name, which would find "_song.mp3" as well as "song.mp3", in
  // a link or in text.
  EXPECT_EQ(pageIn(dir.path()).find("song.mp3"), std::string::npos);

  std::filesystem::rename(dir.file("_song.mp3"), dir.file("song.mp3"));
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/song.mp3"); }));
  stopsCleanly(run);
}

TEST(CliWatchTest, ABurstOfTenThousandFilesEndsWithThePageOfARun) {
  TempDir dir;
  const std::string path = std::filesystem::canonical(dir.path());
  WatchedRun run(watchArgs({}, path), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  makeTracks(path, 10'000);
  // The page itself is no row, so 10,000 tracks give 10,000 rows. Pages with fewer rows may come
  // first while the burst lasts, which is why the output is compared at its end.
  const std::string last = "Wrote " + path + "/index.html (10000 rows)\n";
  ASSERT_TRUE(waitFor(run, [&] { return run.outSoFar().ends_with(last); })) << run.outSoFar().substr(0, 2000);
  // The watch must have ended before its page is removed, or it could write to the directory
  // during the comparison.
  ASSERT_TRUE(stopsCleanly(run));

  const std::string watched = readFile(path + "/index.html");
  // Removed so that the second reading can only find what the plain run wrote. The watched page is
  // already in memory.
  std::filesystem::remove(path + "/index.html");
  // The same kFixedEpoch as the watch had, so that the environment gives the two pages no reason
  // to differ.
  const ChildResult normal = runCli({path}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  EXPECT_EQ(watched, readFile(path + "/index.html"));
}

struct StyleCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const StyleCase& c, std::ostream* out) { *out << c.name; }

class CliWatchStyleTest : public ::testing::TestWithParam<StyleCase> {};

// Files added, a directory made and a file removed: every page the watch leaves is the page a
// run of the same options writes over the tree as it ends.
TEST_P(CliWatchStyleTest, ItsPagesAreThoseOfARunOverTheTreeAsItEnds) {
  TempDir dir;
  const std::string path = std::filesystem::canonical(dir.path());
  dir.write("gone.mp3", "123");
  dir.mkdir("sub");
  dir.write("sub/kept.mp3", "123");
  std::vector<std::string> options = GetParam().options;
  options.push_back("--recursive");
  WatchedRun run(watchArgs(options, path), {kFixedEpoch});
  // Two pages for the first pass: the starting directory's and that of "sub".
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();

  // Four changes in a row without waiting in between; the watch may handle them in one pass or
  // several, as just the final state is compared.
  dir.write("sub/added.mp3", "123");
  dir.mkdir("new");
  dir.write("new/first.mp3", "123");
  std::filesystem::remove(path + "/gone.mp3");
  // Searches for bare names instead of using lists(), so that one check serves the classic and the
  // modern cases. All three pages must be up to date at once before the run is stopped.
  ASSERT_TRUE(waitFor(run, [&] {
    const std::string top = pageIn(path);
    return top.find("new/") != std::string::npos && top.find("gone.mp3") == std::string::npos &&
           pageIn(path + "/sub").find("added.mp3") != std::string::npos &&
           pageIn(path + "/new").find("first.mp3") != std::string::npos;
  })) << run.outSoFar();
  ASSERT_TRUE(stopsCleanly(run));

  const bool playlists = std::find(options.begin(), options.end(), "--playlist") != options.end();
  std::vector<std::string> pages;
  // The empty name stands for the starting directory: path + "" + "/index.html". With playlists
  // that makes six files to compare, without them three.
  for (const std::string directory : {"", "/sub", "/new"}) {
    pages.push_back(directory + "/index.html");
    if (playlists) pages.push_back(directory + "/index.m3u");
  }
  std::vector<std::string> watched;
  // All pages are read before the plain run starts, since that run writes to the same names.
  for (const std::string& page : pages) watched.push_back(readFile(path + page));
  // `options` already holds --recursive and never got --watch, which watchArgs added to its own
  // copy; with the path appended it is the command line of the plain run.
  options.push_back(path);
  const ChildResult normal = runCli(options, ChildSetup{{kFixedEpoch}, {}, false, {}});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(watched[i], readFile(path + pages[i])) << pages[i];
}

INSTANTIATE_TEST_SUITE_P(Styles, CliWatchStyleTest,
                         ::testing::Values(StyleCase{"Classic", {}}, StyleCase{"Modern", {"--style", "modern"}},
                                           StyleCase{"ModernWithPlaylists", {"--style", "modern", "--playlist"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The modern pages above a folder hold its tracks: a change there rewrites its page and each page
// above it, and no other; a change that leaves the tracks alone leaves the pages above as they
// are. Each page stays the one a run writes.
TEST(CliWatchTest, AChangeInALeafRewritesItsPageAndEachPageAbove) {
  TempDir dir;
  const std::string path = std::filesystem::canonical(dir.path());
  for (const char* d : {"a", "a/b", "a/side", "c"}) dir.mkdir(d);
  for (const char* file : {"a/x.mp3", "a/b/leaf.mp3", "a/side/s.mp3", "c/z.mp3"}) dir.write(file, "123");
  const std::vector<std::string> options{"--style", "modern", "--recursive"};
  WatchedRun run(watchArgs(options, path), {kFixedEpoch});
  // Five directories, five pages: the starting one, "a", "a/b", "a/side" and "c".
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 5; })) << run.errSoFar();
  const std::string first = run.outSoFar();

  dir.write("a/b/new.mp3", "123");
  // Three more for one track: "a/b", "a" above it and the starting directory. "a/side" and "c"
  // would make it 10.
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 8; })) << run.outSoFar();
  // No track, so the folder's own page gains a row while the two above come out the same. They
  // still print "Unchanged", which written() counts: 8 + 3 = 11.
  dir.write("a/b/notes.txt", "words");
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 11; })) << run.outSoFar();
  ASSERT_TRUE(stopsCleanly(run));
  // Cuts off the output of the first pass and compares the rest word for word, including the order
  // from the changed folder upwards. "a/b" goes from leaf and new (2 rows) to 3 with the notes.
  EXPECT_EQ(run.outSoFar().substr(first.size()),
            "Wrote " + path + "/a/b/index.html (2 rows)\nWrote " + path + "/a/index.html (2 folders, 1 file)\nWrote " +
                path + "/index.html (2 folders, 0 files)\nWrote " + path + "/a/b/index.html (3 rows)\nUnchanged " +
                path + "/a/index.html (2 folders, 1 file)\nUnchanged " + path + "/index.html (2 folders, 0 files)\n");

  std::vector<std::string> watched;
  const std::vector<std::string> pages{"/index.html", "/a/index.html", "/a/b/index.html", "/a/side/index.html"};
  for (const std::string& page : pages) watched.push_back(readFile(path + page));
  // The track lies two folders down and must still be in the starting page; without this the
  // comparison below could pass on pages that both lack it.
  EXPECT_NE(watched[0].find(R"("new.mp3")"), std::string::npos);
  std::vector<std::string> again = options;
  again.push_back(path);
  const ChildResult normal = runCli(again, ChildSetup{{kFixedEpoch}, {}, false, {}});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(watched[i], readFile(path + pages[i])) << pages[i];
}

// A file still being written gets no row from its changes; a rescan lists what stands there.
TEST(CliWatchTest, AHangUpWritesEveryPageAgainFromWhatIsThere) {
  TempDir dir;
  dir.mkdir("sub");
  WatchedRun run(watchArgs({"--recursive"}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();

  struct stat top {};
  // Remembers the page's inode and time, to tell later whether the file was left alone or written
  // anew with the same content.
  ASSERT_EQ(::stat(dir.file("index.html").c_str(), &top), 0);
  const int held = ::open(dir.file("sub/held.mp3").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::write(held, "12345", 5), 5);
  run.kill(SIGHUP);
  // Two pages from the first pass and two from the rescan, one of them reported as unchanged.
  EXPECT_TRUE(waitFor(run, [&] { return written(run) == 4; })) << run.outSoFar();
  EXPECT_TRUE(lists(pageIn(dir.file("sub")), "/sub/held.mp3"));
  // The starting directory did not change: its page is left as it was, not written again.
  EXPECT_NE(run.outSoFar().find("Unchanged " + dir.file("index.html") + " (1 folder, 0 files)\n"), std::string::npos)
      << run.outSoFar();
  struct stat after {};
  ASSERT_EQ(::stat(dir.file("index.html").c_str(), &after), 0);
  // A page replaced by renaming a new file over it would have another inode; one rewritten in
  // place would have another time. Both are compared.
  EXPECT_EQ(after.st_ino, top.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, top.st_mtim.tv_nsec);
  ::close(held);
  stopsCleanly(run);
}

TEST(CliWatchTest, TerminatedMidBurstItExitsZeroAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = std::filesystem::canonical(dir.path());
  WatchedRun run(watchArgs({"--playlist"}, path), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  // Atomic because the burst's thread sets it while this one polls it.
  std::atomic<bool> halfway = false;
  // The first 5,000 files give the watch work to do, and the second 5,000 are still being made
  // when the signal comes.
  std::thread burst([&] {
    makeTracks(path, 5'000, "first half");
    halfway = true;
    makeTracks(path, 5'000, "second half");
  });
  while (!halfway) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run.kill(SIGTERM);
  const WatchedOutcome outcome = run.wait(kBound);
  // A std::thread destroyed before it is joined ends the whole test program, so no ASSERT, which
  // returns early, may stand between its start and this line.
  burst.join();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // A name with a leading dot would be a temporary file left behind.
  for (const std::string& name : entriesOf(path)) EXPECT_NE(name.front(), '.') << name;
  // The end of the document shows that the page standing there is a whole one, whichever pass
  // wrote it.
  EXPECT_TRUE(readFile(path + "/index.html").ends_with("</BODY></HTML>\r\n"));
}

// Each change costs one page: its own page, playlist and temporary files are no change.
TEST(CliWatchTest, ItsOwnWritesDoNotLoop) {
  TempDir dir;
  dir.mkdir("sub");
  WatchedRun run(watchArgs({"--recursive", "--playlist"}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();

  dir.write("sub/song.mp3", "123");
  // Just one page more: in this style a track in "sub" leaves the row for "sub" in its parent as
  // it is.
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 3; }));
  // Long enough for a write of its own to come back several times over.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(written(run), 3u) << run.outSoFar();
  dir.write("top.mp3", "123");
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The complete output, so that any extra write would show. The first pass goes from the top
  // down, then each change adds one line. The starting directory ends with "1 file", as its
  // playlist is not counted.
  EXPECT_EQ(run.outSoFar(), "Wrote " + dir.path() + "/index.html (1 folder, 0 files)\nWrote " + dir.path() +
                                "/sub/index.html (0 rows)\nWrote " + dir.path() + "/sub/index.html (1 row)\nWrote " +
                                dir.path() + "/index.html (1 folder, 1 file)\n");
  stopsCleanly(run);
}

// Each pass opens the cache, whose log and shared memory come and go beside the page.
TEST(CliWatchTest, TheCacheInTheWatchedDirectoryBringsNoPageAndIsNoRow) {
  TempDir dir;
  dir.write("a.mp3", "123");
  // The cache file lies in the watched directory itself, so the watch sees its own cache change
  // there.
  WatchedRun run(watchArgs({"--style", "modern", "--cache", dir.file("facts.sqlite3")}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();
  // Checks for quiet twice: after the first pass, when 1 page must be all, and after a change,
  // when it must stay at 2.
  for (std::size_t pages = 1; pages <= 2; ++pages) {
    // Long enough for the cache's writes to come back several times over.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(written(run), pages) << run.outSoFar();
    if (pages == 1) {
      dir.write("b.mp3", "123");
      ASSERT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();
    }
  }
  // Without the file on disk, its absence from the page would prove nothing.
  EXPECT_TRUE(std::filesystem::exists(dir.file("facts.sqlite3")));
  EXPECT_EQ(pageIn(dir.path()).find("facts.sqlite3"), std::string::npos);
  stopsCleanly(run);
}

// A real file of a name like the system's for an unnamed file, and a file made without writing (as
// `flock FILE` makes one): each change of theirs shows at once, not at the next hang-up.
TEST(CliWatchTest, FilesNamedLikeUnnamedOnesAndFilesMadeEmptyAreListedAsTheyChange) {
  TempDir dir;
  WatchedRun run(watchArgs({}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();
  // Opened for reading, so no write and no close after writing ever happens. The descriptor stays
  // open during the wait, so the row has to come from the creation alone.
  const int made = ::open(dir.file("locked").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(made, 0);
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/locked"); })) << pageIn(dir.path());
  ::close(made);
  dir.write("#12345", "123");
  // In an address a bare # would begin a fragment, so the page must write it as %23.
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/%2312345"); })) << pageIn(dir.path());
  std::filesystem::rename(dir.file("#12345"), dir.file("#67890"));
  EXPECT_TRUE(waitFor(run, [&] {
    const std::string page = pageIn(dir.path());
    return lists(page, "/%2367890") && !lists(page, "/%2312345");
  })) << pageIn(dir.path());
  std::filesystem::remove(dir.file("#67890"));
  EXPECT_TRUE(waitFor(run, [&] { return !lists(pageIn(dir.path()), "/%2367890"); })) << pageIn(dir.path());
  stopsCleanly(run);
}

// A folder whose page its user may not write, mended with chmod: the page comes without any file
// changing. Run as a real user, for whom a mode refuses.
TEST(CliWatchTest, APageRefusedByPermissionsIsWrittenOnceTheFolderIsMended) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the user is made with useradd";
  const SystemUser user("wm");
  TempDir dir;
  // The other user has to pass through this directory to reach the one below it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string flood = dir.mkdir("flood");
  ASSERT_EQ(::chown(flood.c_str(), user.uid(), user.gid()), 0);
  std::vector<std::string> argv = user.launcher();
  // The command is put together by hand because the launcher must stand in front of the program
  // and cliForAnyone() takes the place of the usual path, so watchArgs does not fit.
  argv.insert(argv.end(), {cliForAnyone(), "--watch", flood});
  WatchedRun run(argv, {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();
  // Without the write bit the user can no longer put a page here. The test runs as root, whom
  // modes do not stop, and can still add the track.
  ASSERT_EQ(::chmod(flood.c_str(), 0555), 0);
  dir.write("flood/a.mp3", "123");
  const std::string refused = "mp3tohtml: " + flood + "/index.html: Permission denied\n";
  ASSERT_TRUE(waitFor(run, [&] { return afterWatching(run.errSoFar()) == refused; })) << run.errSoFar();
  ASSERT_EQ(::chmod(flood.c_str(), 0777), 0);
  // Nothing but the mode has changed since the refusal, so this page must come from the chmod. The
  // refused attempt printed no "Wrote ", hence 2 and not 3.
  EXPECT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();
  EXPECT_TRUE(lists(pageIn(flood), "/a.mp3"));
  run.kill(SIGTERM);
  EXPECT_EQ(run.wait(kBound).exitCode, 0);
}

// The same when the page was refused while every page was written again on SIGHUP.
TEST(CliWatchTest, ASubpageRefusedInTheFullRewriteIsWrittenOnceTheFolderIsMended) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the user is made with useradd";
  const SystemUser user("wr");
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string top = dir.mkdir("music");
  const std::string flood = dir.mkdir("music/flood");
  dir.write("music/flood/a.mp3", "123");
  // The run writes a page in each of the two directories, so both must belong to its user.
  for (const std::string& owned : {top, flood}) ASSERT_EQ(::chown(owned.c_str(), user.uid(), user.gid()), 0);
  std::vector<std::string> argv = user.launcher();
  argv.insert(argv.end(), {cliForAnyone(), "--watch", "--recursive", top});
  WatchedRun run(argv, {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();
  ASSERT_EQ(::chmod(flood.c_str(), 0555), 0);
  // The page's own name is no change: only the full rewrite finds it missing.
  std::filesystem::remove(flood + "/index.html");
  run.kill(SIGHUP);
  const std::string refused = "mp3tohtml: " + flood + "/index.html: Permission denied\n";
  ASSERT_TRUE(waitFor(run, [&] { return afterWatching(run.errSoFar()) == refused; })) << run.errSoFar();
  ASSERT_EQ(::chmod(flood.c_str(), 0777), 0);
  // Waits for the content instead of a count, because the rescan prints a line for the upper page
  // as well.
  EXPECT_TRUE(waitFor(run, [&] { return pageIn(flood).find("a.mp3") != std::string::npos; })) << run.errSoFar();
  run.kill(SIGTERM);
  EXPECT_EQ(run.wait(kBound).exitCode, 0);
}

TEST(CliWatchTest, APageThatCannotBeWrittenIsReportedAndWrittenAtTheNextChange) {
  TempDir dir;
  dir.write("a.mp3", "123");
  WatchedRun run(watchArgs({}, dir.path()), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  std::filesystem::remove(dir.file("index.html"));
  // A directory at the page's name: a file cannot be renamed over it, so the next page must fail.
  dir.mkdir("index.html");
  dir.write("index.html/held", "");
  dir.write("b.mp3", "123");
  const std::string report = "mp3tohtml: " + dir.path() + "/index.html: Is a directory\n";
  ASSERT_TRUE(waitFor(run, [&] { return afterWatching(run.errSoFar()) == report; })) << run.errSoFar();
  std::filesystem::remove_all(dir.file("index.html"));
  dir.write("c.mp3", "123");
  // The failed attempt is not counted, so the second page is the one that follows c.mp3.
  EXPECT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();
  // Three rows, a, b and c: the track that came while the page could not be written is not lost.
  EXPECT_EQ(run.outSoFar(),
            "Wrote " + dir.path() + "/index.html (1 row)\nWrote " + dir.path() + "/index.html (3 rows)\n");
  EXPECT_EQ(afterWatching(run.errSoFar()), report);
  run.kill(SIGTERM);
  EXPECT_EQ(run.wait(kBound).exitCode, 0);
}

TEST(CliWatchTest, TheDirectoryRemovedEndsTheRunWithExitOne) {
  TempDir dir;
  // A directory below the temporary one, so that it can be deleted while the TempDir's own stays.
  const std::string watched = dir.mkdir("watched");
  dir.write("watched/song.mp3", "123");
  WatchedRun run(watchArgs({"--recursive"}, watched), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 1; })) << run.errSoFar();

  std::filesystem::remove_all(watched);
  const WatchedOutcome outcome = run.wait(kBound);
  // No signal is sent here: the run has to end by itself, and not because the wait ran out.
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(afterWatching(outcome.err), "Unexpected Error: " + watched + ": the directory was deleted\n");
}

// The signals the watch reads itself are blocked in it, never in the programs it starts.
TEST(CliWatchTest, TheDesktopsOpenerGetsSignalsAsUsual) {
  TempDir dir;
  // Beside the watched directory, not in it, so that the files the script makes are no changes to
  // the watch.
  const std::string bin = dir.mkdir("bin");
  const std::string music = dir.mkdir("music");
  const std::string log = dir.file("bin/xdg-open.blocked");
  // Not a shell, which would unblock them itself.
  dir.write("bin/xdg-open", R"(#!/usr/bin/python3
import os, sys
blocked = [line for line in open('/proc/self/status') if line.startswith('SigBlk')]
open(sys.argv[0] + '.new', 'w').write(blocked[0])
os.rename(sys.argv[0] + '.new', sys.argv[0] + '.blocked')
)");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  // The test's directory comes first in PATH, so its xdg-open is found before an installed one.
  WatchedRun run(watchArgs({"--open"}, music), {kFixedEpoch, "PATH=" + bin + ":/usr/bin:/bin"});
  EXPECT_TRUE(waitFor(run, [&] { return std::filesystem::exists(log); })) << run.errSoFar();
  // The kernel prints the mask as 16 hexadecimal digits; all zeros means that no signal is
  // blocked.
  EXPECT_EQ(readFile(log), "SigBlk:\t0000000000000000\n");
  stopsCleanly(run);
}

// In a user namespace of its own, whose limit on watches leaves the machine's alone.
std::vector<std::string> withWatchLimit(int limit, std::vector<std::string> argv) {
  // The shell sets the limit and then replaces itself by exec, so that signals meant for the
  // program reach it and not a shell around it. The last "sh" becomes $0, which leaves the whole
  // command in "$@". Being mapped to root is what lets it write the limit.
  argv.insert(argv.begin(),
              {"/usr/bin/unshare", "--user", "--map-root-user", "/bin/sh", "-c",
               "echo " + std::to_string(limit) + " >/proc/sys/user/max_inotify_watches && exec \"$@\"", "sh"});
  return argv;
}

// Some systems and containers forbid user namespaces; the tests that need one ask here first and
// skip.
bool userNamespacesWork() { return runTool({"unshare", "--user", "--map-root-user", "true"}) == 0; }

TEST(CliWatchTest, TooFewWatchesAtTheStartWriteNothingAndExitOne) {
  if (!userNamespacesWork()) GTEST_SKIP() << "no user namespace can be made here";
  TempDir dir;
  dir.mkdir("a");
  dir.mkdir("b");
  // Three directories and two watches: the starting one and "a" use them up, and "b" is the one
  // named in the error.
  WatchedRun run(withWatchLimit(2, watchArgs({"--recursive"}, dir.path())), {kFixedEpoch});
  const WatchedOutcome outcome = run.wait(kBound);
  EXPECT_EQ(outcome.exitCode, 1);
  // No page may come before every watch is in place; the entries checked below confirm it on disk.
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(outcome.err.starts_with("Unexpected Error: " + dir.path() +
                                      "/b: too few inotify watches (fs.inotify.max_user_watches is "))
      << outcome.err;
  EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"a", "b"}));
}

// A service runs as a user of its own, who may not be let in yet.
TEST(CliWatchTest, AFirstPassRefusedByPermissionsSaysWhoMustBeLetInWhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  // Looked up by number because the name of this user differs between systems and the messages
  // quote it.
  const passwd* nobody = ::getpwuid(65534);
  ASSERT_NE(nobody, nullptr);
  const std::string see = ": see \"Letting the service write a folder\" in /usr/share/doc/mp3tohtml/service.md\n";
  TempDir dir;
  const std::string closed = dir.mkdir("closed");  // root's, 0755
  const std::string open = dir.mkdir("open");
  ::chmod(open.c_str(), 0777);
  // Its parent may be written by anyone, so that the second run fails on reading this directory
  // and not on writing a page.
  const std::string unread = dir.mkdir("open/unread");
  ::chmod(unread.c_str(), 0);
  ChildSetup setup;
  setup.environment = {kFixedEpoch};
  setup.unprivileged = true;

  // Both runs end by themselves in the first pass, so they need no watching and no signal. This
  // one can read the directory but not put a page there.
  const ChildResult written = runCli({"--watch", "--recursive", "--no-cache", closed}, setup);
  EXPECT_EQ(written.exitCode, 1);
  EXPECT_EQ(written.err, "Unexpected Error: " + closed + "/index.html: Permission denied\nmp3tohtml: user " +
                             nobody->pw_name + " needs to write in " + closed + see);
  const ChildResult read = runCli({"--watch", "--recursive", "--no-cache", open}, setup);
  EXPECT_EQ(read.exitCode, 1);
  EXPECT_EQ(read.err, "mp3tohtml: " + unread + ": Permission denied\nmp3tohtml: user " + nobody->pw_name +
                          " needs to read " + unread + see);
}

// As a service with ProcSubset=pid sees it: no /proc/sys, so the limit's value is not known.
TEST(CliWatchTest, TooFewWatchesWhereTheLimitCannotBeReadNameWhatToRaise) {
  if (!userNamespacesWork()) GTEST_SKIP() << "no user namespace can be made here";
  TempDir dir;
  dir.mkdir("a");
  std::vector<std::string> argv = watchArgs({"--recursive"}, dir.path());
  // The order matters: the limit is written while /proc/sys is still there, and then /proc is
  // mounted again without it. The mount has a namespace of its own so that the machine keeps its
  // /proc, and a new PID namespace comes with it.
  argv.insert(argv.begin(),
              {"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "--pid", "--fork", "/bin/sh", "-c",
               "echo 1 >/proc/sys/user/max_inotify_watches && mount -t proc -o subset=pid proc /proc && "
               "exec \"$@\"",
               "sh"});
  WatchedRun run(argv, {kFixedEpoch});
  const WatchedOutcome outcome = run.wait(kBound);
  EXPECT_EQ(outcome.exitCode, 1);
  // The single watch goes to the starting directory, so "a" is the first without one. The text
  // gives no current value, just the setting to raise.
  EXPECT_EQ(outcome.err, "Unexpected Error: " + dir.path() +
                             "/a: too few inotify watches; raise fs.inotify.max_user_watches, e.g. with sysctl "
                             "fs.inotify.max_user_watches=1048576\n");
}

TEST(CliWatchTest, TooFewWatchesLaterAreReportedAndTheRestStaysWatched) {
  if (!userNamespacesWork()) GTEST_SKIP() << "no user namespace can be made here";
  TempDir dir;
  dir.mkdir("a");
  // Exactly enough for the start: one watch for the starting directory and one for "a".
  WatchedRun run(withWatchLimit(2, watchArgs({"--recursive"}, dir.path())), {kFixedEpoch});
  ASSERT_TRUE(waitFor(run, [&] { return written(run) == 2; })) << run.errSoFar();

  // The third directory, for which no watch is left.
  dir.mkdir("b");
  EXPECT_TRUE(waitFor(run, [&] { return count(run.errSoFar(), "too few inotify watches") == 1; }));
  // Paged all the same, and linked.
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.path()), "/b/index.html"); }));
  // "a" got its watch at the start, and the failure for "b" must not have cost it.
  dir.write("a/song.mp3", "123");
  EXPECT_TRUE(waitFor(run, [&] { return lists(pageIn(dir.file("a")), "/a/song.mp3"); }));
  run.kill(SIGTERM);
  const WatchedOutcome outcome = run.wait(kBound);
  EXPECT_EQ(outcome.exitCode, 0);
  // The message quotes the setting of the whole machine, not the 2 of the namespace, so the
  // expected number is read from the system. The file ends with a newline, which is dropped next.
  std::string limit = readFile("/proc/sys/fs/inotify/max_user_watches");
  limit.pop_back();
  EXPECT_EQ(afterWatching(outcome.err), "mp3tohtml: " + dir.path() +
                                            "/b: too few inotify watches (fs.inotify.max_user_watches is " + limit +
                                            "); raise it, e.g. with sysctl fs.inotify.max_user_watches=1048576\n");
}

}  // namespace
}  // namespace mp3tohtml::testing
