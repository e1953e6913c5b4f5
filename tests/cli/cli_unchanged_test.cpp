// A recursive run over a tree whose pages are already what it would write leaves them alone: not
// written, not renamed, times kept, and says so; the creation time alone does not count as a
// change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::kFixedEpoch;
using testing::readFile;
using testing::runCli;
using testing::TempDir;

constexpr const char* kLaterEpoch = "SOURCE_DATE_EPOCH=1400000000";  // another day, another time

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The same file, not even touched.
bool untouched(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// top: one song and "sub" with two; pages and playlists written once with the fixed clock.
struct Tree {
  Tree() {
    dir.write("one.mp3", "123");
    dir.mkdir("sub");
    dir.write("sub/a.mp3", "12");
    dir.write("sub/b.mp3", "1");
    const ChildResult first = run(kFixedEpoch);
    EXPECT_EQ(first.exitCode, 0) << first.err;
  }
  ChildResult run(const char* epoch, std::vector<std::string> more = {}) const {
    std::vector<std::string> args{"--recursive", "--playlist", "--creation-time"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(dir.path());
    return runCli(args, ChildSetup{{epoch}, {}, false, {}});
  }
  std::string file(const char* relative) const { return dir.file(relative); }

  TempDir dir;
};

TEST(CliUnchangedTest, PagesThatDifferOnlyInTheirCreationTimeAreLeftAlone) {
  const Tree t;
  const std::string page = readFile(t.file("index.html"));
  ASSERT_NE(page.find("Page Created on 05-10-2004 at 21:07:03"), std::string::npos);
  const struct stat pageBefore = statOf(t.file("index.html"));
  const struct stat subBefore = statOf(t.file("sub/index.html"));
  const struct stat listBefore = statOf(t.file("sub/index.m3u"));

  const ChildResult again = t.run(kLaterEpoch);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Unchanged " + t.file("index.html") + " (1 folder, 1 file)\nUnchanged " +
                           t.file("sub/index.html") + " (2 rows)\n");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(readFile(t.file("index.html")), page);  // the earlier creation time stays
  EXPECT_TRUE(untouched(statOf(t.file("index.html")), pageBefore));
  EXPECT_TRUE(untouched(statOf(t.file("sub/index.html")), subBefore));
  EXPECT_TRUE(untouched(statOf(t.file("sub/index.m3u")), listBefore));
  EXPECT_EQ(testing::entries(t.dir.path()), (std::set<std::string>{"index.html", "index.m3u", "one.mp3", "sub"}));
}

TEST(CliUnchangedTest, AChangedDirectoryIsWrittenAndItsParentLeftAlone) {
  const Tree t;
  const struct stat topBefore = statOf(t.file("index.html"));
  t.dir.write("sub/c.mp3", "1234");

  const ChildResult again = t.run(kLaterEpoch);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Unchanged " + t.file("index.html") + " (1 folder, 1 file)\nWrote " + t.file("sub/index.html") +
                           " (3 rows)\n");
  EXPECT_TRUE(untouched(statOf(t.file("index.html")), topBefore));
  EXPECT_NE(readFile(t.file("sub/index.html")).find("c.mp3"), std::string::npos);
  EXPECT_NE(readFile(t.file("sub/index.m3u")).find("c.mp3"), std::string::npos);
}

// A playlist changed by hand is written again; its page, the same, is not, but its line tells that
// the directory got new files.
TEST(CliUnchangedTest, APlaylistThatChangedIsWrittenAgain) {
  const Tree t;
  const std::string list = readFile(t.file("sub/index.m3u"));
  std::string edited = list;
  edited.replace(edited.find(",a.mp3"), 6, ",A.mp3");
  t.dir.write("sub/index.m3u", edited);

  const ChildResult again = t.run(kFixedEpoch);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Unchanged " + t.file("index.html") + " (1 folder, 1 file)\nWrote " + t.file("sub/index.html") +
                           " (2 rows)\n");
  EXPECT_EQ(readFile(t.file("sub/index.m3u")), list);
}

// A symlink at the page's name is replaced by the page as always, even when what it leads to
// holds the very bytes; what it leads to is left as it was.
TEST(CliUnchangedTest, ASymlinkAtThePagesNameIsStillReplaced) {
  const Tree t;
  const std::string page = readFile(t.file("sub/index.html"));
  t.dir.write("elsewhere.html", page);
  std::filesystem::remove(t.file("sub/index.html"));
  std::filesystem::create_symlink("../elsewhere.html", t.file("sub/index.html"));
  const struct stat elsewhere = statOf(t.file("elsewhere.html"));

  const ChildResult again = t.run(kFixedEpoch);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("Wrote " + t.file("sub/index.html") + " (2 rows)\n"), std::string::npos) << again.out;
  EXPECT_TRUE(S_ISREG(statOf(t.file("sub/index.html")).st_mode));
  EXPECT_EQ(readFile(t.file("sub/index.html")), page);
  EXPECT_TRUE(untouched(statOf(t.file("elsewhere.html")), elsewhere));
}

// Without --recursive the page is written as it always was, the same bytes or not (with a
// playlist, so that the page does not list itself).
TEST(CliUnchangedTest, ASinglePageIsWrittenEvenWhenTheSame) {
  TempDir dir;
  dir.write("one.mp3", "123");
  const ChildResult first = runCli({"--playlist", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string page = readFile(dir.file("index.html"));
  const struct stat before = statOf(dir.file("index.html"));

  const ChildResult again = runCli({"--playlist", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Wrote " + dir.file("index.html") + " (1 row)\n");
  EXPECT_EQ(readFile(dir.file("index.html")), page);
  EXPECT_NE(statOf(dir.file("index.html")).st_ino, before.st_ino);
}

}  // namespace
}  // namespace mp3tohtml
