/*
 * Runs the program with --recursive over small temporary trees and compares the exit code, both
 * output streams and the pages left on disk. The trees mix directories that get a page with ones
 * that fail or already hold somebody's own page, so the tests show what one directory's trouble
 * does to its parent's page, to its siblings and to the exit code. A failed directory gives exit
 * code 1, a page left alone gives 0. Two tests first change owners with chown, which needs root.
 */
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

constexpr uid_t kNobody = 65534;
// Has no "<!-- mp3tohtml -->" line, which is what makes a run treat the page as somebody else's
// and keep it.
const std::string kHandWritten = "<html><body>my own page</body></html>\n";

// Returns void because ASSERT_EQ requires it; a failed chown ends only this helper, and the
// calling test goes on with the failure recorded.
void giveToNobody(const std::string& path) { ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path; }

TEST(CliRecursiveTest, FailingSubdirectoriesExitOneAndTheOthersAreWritten) {
  TempDir dir;
  const std::string tree = dir.mkdir("tree");
  for (const char* d : {"a", "a/deep", "hand", "locked", "shut", "z"}) dir.mkdir(std::string("tree/") + d);
  dir.write("tree/a/one.mp3", "123");
  dir.write("tree/hand/index.html", kHandWritten);
  // The empty name stands for the tree itself, whose own page must be writable. "/hand" and its
  // page are handed over too, so that page is kept for its content and not for want of permission.
  for (const char* d : {"", "/a", "/a/deep", "/a/one.mp3", "/hand", "/hand/index.html", "/z"}) giveToNobody(tree + d);
  // Left to root: "locked" can be listed but not written, "shut" not even listed.
  ASSERT_EQ(::chmod((tree + "/shut").c_str(), 0700), 0);

  const ChildResult result = runCli({"--recursive", tree}, ChildSetup{{kFixedEpoch}, {}, true, {}});
  EXPECT_EQ(result.exitCode, 1);
  // A page with folder rows counts them apart from its files'; one without keeps its rows.
  EXPECT_EQ(result.out, "Wrote " + tree + "/index.html (3 folders, 0 files)\nWrote " + tree +
                            "/a/index.html (1 folder, 1 file)\nWrote " + tree + "/a/deep/index.html (0 rows)\nWrote " +
                            tree + "/z/index.html (0 rows)\n");
  // The top page's 3 folders are a, hand and z: a directory whose page is left alone still counts,
  // while locked and shut do not.
  EXPECT_EQ(result.err,
            "mp3tohtml: left alone: " + tree +
                "/hand/index.html (not written by mp3tohtml, or by a run without --recursive; --force replaces it)\n"
                "mp3tohtml: " +
                tree +
                "/locked/index.html: Permission denied\n"
                "mp3tohtml: " +
                tree + "/shut: Permission denied\n");
  EXPECT_EQ(readFile(tree + "/hand/index.html"), kHandWritten);
  EXPECT_FALSE(std::filesystem::exists(tree + "/locked/index.html"));
  // "z" comes after both failing directories in the output, so its page shows that the run went on
  // past them.
  EXPECT_EQ(readFile(tree + "/z/index.html").substr(0, 6), "<HTML>");
}

// Read but no search permission (0644 to its user): its names can be listed, nothing in it can be
// measured or read. It fails for that reason and gets no row, as one that cannot be listed.
TEST(CliRecursiveTest, ASubdirectoryThatCanBeListedButNotEnteredFailsForItsRealReason) {
  TempDir dir;
  const std::string tree = dir.mkdir("tree");
  dir.mkdir("tree/open");
  dir.mkdir("tree/peek");
  dir.write("tree/peek/song.mp3", "123");
  // "peek" is left out on purpose: it stays root's, so the child gets only the read bit that 0644
  // grants to others.
  for (const char* d : {"", "/open"}) giveToNobody(tree + d);
  ASSERT_EQ(::chmod((tree + "/peek").c_str(), 0644), 0);

  const ChildResult result = runCli({"--recursive", tree}, ChildSetup{{kFixedEpoch}, {}, true, {}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "Wrote " + tree + "/index.html (1 folder, 0 files)\nWrote " + tree + "/open/index.html (0 rows)\n");
  EXPECT_EQ(result.err, "mp3tohtml: " + tree + "/peek: Permission denied\n");
  const std::string top = readFile(tree + "/index.html");
  EXPECT_NE(top.find("/open/index.html"), std::string::npos);
  EXPECT_EQ(top.find("peek"), std::string::npos);
}

TEST(CliRecursiveTest, ADirectoryAtASubdirectorysPageNameFailsThatPage) {
  TempDir dir;
  dir.mkdir("sub/list.htm");
  dir.write("sub/song.mp3", "123");
  dir.mkdir("fine");

  const ChildResult result =
      runCli({"--recursive", "-o", "list.htm", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "Wrote " + dir.path() + "/list.htm (1 folder, 0 files)\nWrote " + dir.path() + "/fine/list.htm (0 rows)\n");
  EXPECT_EQ(result.err, "mp3tohtml: " + dir.path() + "/sub/list.htm: Is a directory\n");
  const std::string top = readFile(dir.file("list.htm"));
  EXPECT_NE(top.find("/fine/list.htm"), std::string::npos);
  EXPECT_EQ(top.find("sub"), std::string::npos);
}

// Three runs over one tree, where each relies on what the one before left: the page is kept, then
// replaced by force, then recognised as the program's own.
TEST(CliRecursiveTest, LeftAloneIsNoFailureAndForceReplaces) {
  TempDir dir;
  dir.mkdir("hand");
  dir.write("hand/index.html", kHandWritten);

  const ChildResult kept = runCli({"--recursive", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(kept.exitCode, 0);
  EXPECT_EQ(kept.out, "Wrote " + dir.path() + "/index.html (1 folder, 0 files)\n");
  EXPECT_EQ(kept.err,
            "mp3tohtml: left alone: " + dir.path() +
                "/hand/index.html (not written by mp3tohtml, or by a run without --recursive; --force replaces it)\n");
  EXPECT_EQ(readFile(dir.file("hand/index.html")), kHandWritten);

  const ChildResult forced =
      runCli({"--recursive", "--force", "--playlist", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.out, "Wrote " + dir.path() + "/index.html (1 folder, 0 files)\nWrote " + dir.path() +
                            "/hand/index.html (0 rows)\n");
  EXPECT_EQ(forced.err, "");
  const std::string page = readFile(dir.file("hand/index.html"));
  // The marker has 18 characters and the line end \r\n adds 2, so the last 20 bytes are the whole
  // closing line.
  EXPECT_EQ(page.substr(page.size() - 20), "<!-- mp3tohtml -->\r\n");
  // The directory holds no songs, so its playlist is just the header and the marker, here behind
  // "# " as a playlist comment.
  EXPECT_EQ(readFile(dir.file("hand/index.m3u")), "#EXTM3U\n# <!-- mp3tohtml -->\n");

  // The pages it wrote are its own: a second run replaces them without being forced.
  const ChildResult again = runCli({"--recursive", "--playlist", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(again.exitCode, 0);
  // Exit code 0 would also follow if the page were left alone; the empty stderr is what rules that
  // out.
  EXPECT_EQ(again.err, "");
}

}  // namespace
}  // namespace mp3tohtml
