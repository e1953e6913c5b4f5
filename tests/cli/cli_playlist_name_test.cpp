// The playlist goes beside the page under its own name: a page asked to take that name would
// replace it, and the "Play all" link would lead back to the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

struct ClashCase {
  const char* name;
  std::vector<std::string> options;
};

const ClashCase kClashes[] = {
    {"Page", {"--playlist", "-o", "index.m3u"}},
    {"Tree", {"--playlist", "--recursive", "-o", "index.m3u"}},
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

class CliPlaylistNameTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(CliPlaylistNameTest, APageOfThePlaylistsNameFailsAndLeavesTheOldFile) {
  TempDir dir;
  dir.write("a.mp3", "123");
  dir.write("index.m3u", "old list\n");
  dir.mkdir("sub");
  std::vector<std::string> args = GetParam().options;
  args.push_back(dir.path());
  const ChildResult run = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Unexpected Error: " + dir.path() + "/index.m3u: the page cannot take the playlist's name\n");
  EXPECT_EQ(readFile(dir.file("index.m3u")), "old list\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("sub/index.m3u")));
}

INSTANTIATE_TEST_SUITE_P(Clashes, CliPlaylistNameTest, ::testing::ValuesIn(kClashes),
                         [](const ::testing::TestParamInfo<ClashCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
