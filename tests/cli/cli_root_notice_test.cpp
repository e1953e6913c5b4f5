// A run by root lists files that only root may read, in pages that others read: it says so once,
// first, and goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

// One run and what it must leave behind. A nonzero exitCode also picks the input: the run is then
// pointed at a directory that does not exist.
struct NoticeCase {
  const char* name;
  std::vector<std::string> options;
  bool unprivileged;
  int exitCode;
  std::string after;  // the rest of stderr; "@" is the directory
  bool written;
};

// Must stay in the namespace of NoticeCase, since GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class CliRootNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(CliRootNoticeTest, ARunByRootSaysOnceThatItsPagesShowWhatOnlyRootReads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const NoticeCase& c = GetParam();
  TempDir dir;
  dir.write("song.mp3", "123");
  // "gone" is never created, so opening it is what fails.
  const std::string directory = c.exitCode == 0 ? dir.path() : dir.file("gone");
  std::vector<std::string> args = c.options;
  args.push_back(directory);
  ChildSetup setup;
  setup.environment = {kFixedEpoch};
  setup.unprivileged = c.unprivileged;
  // The notice is the subject here, so the setup asks for it to stay in the captured stderr.
  setup.rootNoticeKept = true;
  // The directory was made by root; without the wider mode the child, running as another user,
  // could not write index.html there.
  if (c.unprivileged) ::chmod(dir.path().c_str(), 0777);
  const ChildResult result = runCli(args, setup);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  std::string after = c.after;
  // Fills in the path known only at run time: "Unexpected Error: @: No such file" names the "gone"
  // directory in place of "@". Only the first "@" is replaced.
  if (const std::size_t at = after.find('@'); at != std::string::npos) after.replace(at, 1, directory);
  // Comparing the whole of stderr proves the notice comes first and once, and that another user's
  // run prints nothing.
  EXPECT_EQ(result.err, (c.unprivileged ? std::string() : std::string(kRootNotice)) + after);
  EXPECT_EQ(std::filesystem::exists(dir.file("index.html")), c.written);
}

// The Watch case uses a missing directory so that the run ends by itself, and shows that the
// notice precedes the error.
INSTANTIATE_TEST_SUITE_P(Runs, CliRootNoticeTest,
                         ::testing::Values(NoticeCase{"Page", {"--no-cache"}, false, 0, "", true},
                                           NoticeCase{"Tree", {"--recursive", "--no-cache"}, false, 0, "", true},
                                           NoticeCase{"Watch",
                                                      {"--watch", "--no-cache"},
                                                      false,
                                                      1,
                                                      "Unexpected Error: @: No such file or directory\n",
                                                      false},
                                           NoticeCase{"AnotherUser", {"--no-cache"}, true, 0, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml::testing
