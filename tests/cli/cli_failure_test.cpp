/*
 * Runs the program as a child process on directories where its page cannot be written, and checks
 * the exit code, the exact error text and that an existing directory is left as it was. Each
 * case's prepare function builds the directory inside a fresh TempDir and returns the argument for
 * the command line; the test body then records the state, runs the child and compares. Two further
 * tests cover runs that succeed: an unprivileged owner writing its own directory, and a page name
 * that is a symbolic link. Cases built by pagesOwnedByNobody change file owners, which on Linux
 * needs root's rights.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/cli_runner.h"
#include "support/page_fixture.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::entries;
using testing::kFixedEpoch;
using testing::readFile;
using testing::runCli;
using testing::TempDir;

// The failures with real directories: exit 1, the reason, the old page as it was, nothing left.
struct FailureCase {
  const char* name;
  bool unprivileged;
  // Called before the test records the directory, so whatever it leaves there is the state that
  // must survive the run.
  std::function<std::string(TempDir&)> prepare;  // returns the DIRECTORY argument
  std::vector<std::string> extraArgs;
  std::optional<unsigned long> fileSizeLimit;
  // Joined to the directory argument with nothing in between, so each value brings its own start:
  // ": Not a directory" blames the argument itself, "/index.html: Is a directory" the page inside
  // it.
  std::string reason;  // after "Unexpected Error: DIR/"
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

constexpr uid_t kNobody = 65534;

// Builds "pages" with the fixture's files and an index.html holding "old page", gives it all to
// kNobody and returns its path. Modes 0555 and 0644 make a directory that takes no new entries.
// With 0755 and 0444 the directory would let its owner swap the file, yet that case still expects
// the page's own mode to cause a refusal.
std::string pagesOwnedByNobody(TempDir& dir, mode_t directoryMode, mode_t pageMode) {
  const std::string pages = dir.mkdir("pages");
  testing::writePageFixture(dir);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // The check passes over "pages" itself, which lies in the directory being listed and cannot be
    // moved into itself.
    if (entry.is_regular_file()) std::filesystem::rename(entry.path(), pages / entry.path().filename());
  }
  const std::string page = pages + "/index.html";
  std::FILE* f = std::fopen(page.c_str(), "wb");
  std::fputs("old page", f);
  std::fclose(f);
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    // EXPECT rather than ASSERT here, because a fatal assertion needs a function that returns
    // void.
    EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EQ(::chmod(page.c_str(), pageMode), 0);
  EXPECT_EQ(::chown(pages.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chmod(pages.c_str(), directoryMode), 0);
  return pages;
}

class CliFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliFailureTest, KeepsTheOldPage) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string target = c.prepare(dir);
  // False for a missing path and for a plain file alike, so those two cases end after the check of
  // the error text.
  const bool exists = std::filesystem::is_directory(target);
  const std::set<std::string> before = exists ? entries(target) : std::set<std::string>{};
  // Stays empty when index.html is itself a directory; then only the entry names are compared.
  const std::string oldPage = exists && std::filesystem::is_regular_file(target + "/index.html")
                                  ? readFile(target + "/index.html")
                                  : std::string();
  std::vector<std::string> args = c.extraArgs;
  args.push_back(target);
  const ChildResult result = runCli(args, ChildSetup{{}, c.fileSizeLimit, c.unprivileged, {}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Unexpected Error: " + target + c.reason + "\n");
  if (!exists) return;
  EXPECT_EQ(entries(target), before);
  if (!oldPage.empty()) {
    EXPECT_EQ(readFile(target + "/index.html"), oldPage);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        FailureCase{"MissingDirectory",
                    false,
                    [](TempDir& d) { return d.file("gone"); },
                    {},
                    {},
                    ": No such file or directory"},
        FailureCase{"NotADirectory",
                    false,
                    [](TempDir& d) { return d.write("file", std::string_view("x")); },
                    {},
                    {},
                    ": Not a directory"},
        FailureCase{"ReadOnlyDirectory",
                    true,
                    [](TempDir& d) { return pagesOwnedByNobody(d, 0555, 0644); },
                    {},
                    {},
                    "/index.html: Permission denied"},
        FailureCase{"ReadOnlyPage",
                    true,
                    [](TempDir& d) { return pagesOwnedByNobody(d, 0755, 0444); },
                    {},
                    {},
                    "/index.html: Permission denied"},
        FailureCase{"TargetIsADirectory",
                    false,
                    [](TempDir& d) {
                      testing::writePageFixture(d);
                      // A directory under the page's name, which a written file cannot replace.
                      d.mkdir("index.html");
                      return d.path();
                    },
                    {},
                    {},
                    "/index.html: Is a directory"},
        FailureCase{"DiskFull",
                    false,
                    [](TempDir& d) {
                      testing::writePageFixture(d);
                      d.write("index.html", std::string_view("old page"));
                      return d.path();
                    },
                    {},
                    1000,
                    "/index.html: File too large"},
        FailureCase{"DiskFullAsUser",
                    true,
                    [](TempDir& d) { return pagesOwnedByNobody(d, 0755, 0644); },
                    {},
                    1000,
                    "/index.html: File too large"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(CliTest, UnprivilegedUserWritesWhereAllowed) {
  // The counterpart of the refusals above: the same child does write its own directory.
  TempDir dir;
  const std::string pages = pagesOwnedByNobody(dir, 0755, 0644);
  const ChildResult result = runCli({pages}, ChildSetup{{kFixedEpoch}, {}, true, {}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Had the old page stayed, these six characters would be "old pa".
  EXPECT_EQ(readFile(pages + "/index.html").substr(0, 6), "<HTML>");
  struct stat st {};
  ASSERT_EQ(::stat((pages + "/index.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
}

TEST(CliTest, SymlinkedPageIsReplacedAndItsTargetLeftAlone) {
  TempDir dir;
  const std::string other = dir.mkdir("other");
  const std::string pages = dir.mkdir("pages");
  dir.write("other/precious.html", std::string_view("precious bytes"));
  ASSERT_EQ(::symlink((other + "/precious.html").c_str(), (pages + "/index.html").c_str()), 0);
  const ChildResult result = runCli({pages});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The one row is the index.html link, the only entry in "pages" when the run starts.
  EXPECT_EQ(result.out, "Wrote " + pages + "/index.html (1 row)\n");
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a remaining link and report the regular
  // file behind it.
  ASSERT_EQ(::lstat((pages + "/index.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readFile(other + "/precious.html"), "precious bytes");
  EXPECT_EQ(entries(other), std::set<std::string>{"precious.html"});
  EXPECT_EQ(entries(pages), std::set<std::string>{"index.html"});
}

}  // namespace
}  // namespace mp3tohtml
