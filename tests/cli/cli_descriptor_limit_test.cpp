// Out of descriptors (RLIMIT_NOFILE of 7 to 10, set by util-linux's prlimit) the files cannot be
// read, and a page written anyway would show 50 tagged songs as unreadable ones. The run stops
// before anything is replaced: exit 1, "Unexpected Error: ...", the earlier page and playlist byte
// for byte; or, where the limit leaves room for the run, the same page as without a limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "generator/playlist_writer.h"
#include "support/cli_runner.h"
#include "support/mp3_fixtures.h"
#include "support/release_cli.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::kFixedEpoch;
using testing::readFile;
using testing::TempDir;

constexpr std::string_view kOldPage = "<HTML>the page of the last good run</HTML>\r\n";
constexpr std::string_view kOldPlaylist = "#EXTM3U\n# the playlist of the last good run\n";

struct OptionsCase {
  const char* name;
  std::vector<std::string> options;
  bool stopsAtSeven;  // the page, the playlist and the directory read leave no descriptor for a file
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

const OptionsCase kOptionSets[] = {
    {"Lengths", {}, false},
    {"ClassicReadings", {"--bitrate", "--id3-popup"}, false},
    {"Streams", {"--accurate-info", "--playlist", "--bitrate"}, true},
};

// Fifty copies of one tagged MP3 stream, with the pages of an earlier run beside them.
void makeSongs(const TempDir& dir) {
  static const TempDir source;
  static const std::string song = [] {
    const std::string path = testing::encodeSilence(source, "song.mp3", {"-b", "128"});
    testing::writeId3Tags(path, {"-t", "A Title", "-a", "An Artist"});
    return readFile(path);
  }();
  for (int i = 0; i < 50; ++i) dir.write("track " + std::to_string(100 + i) + ".mp3", song);
}

// The Release mp3tohtml with args, started by prlimit with at most `limit` descriptors (the
// sanitizers need descriptors of their own to check memory).
ChildResult runLimited(unsigned long limit, const std::vector<std::string>& args) {
  const std::string both = std::to_string(limit) + ":" + std::to_string(limit);
  std::vector<std::string> argv = {"/usr/bin/prlimit", "--nofile=" + both, "--", testing::releaseCli()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = testing::baseEnvironment();
  env.emplace_back(kFixedEpoch);
  return testing::runChild(argv, ChildSetup{env, {}, false, {}});
}

void restoreOldPages(const TempDir& dir) {
  dir.write("index.html", kOldPage);
  dir.write(kPlaylistName, kOldPlaylist);
}

class CliDescriptorLimitTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CliDescriptorLimitTest, TheRunStopsOrWritesTheWholePage) {
  TempDir dir;
  makeSongs(dir);
  std::vector<std::string> args = GetParam().options;
  args.push_back(dir.path());

  restoreOldPages(dir);
  const ChildResult unlimited = runLimited(1024, args);
  ASSERT_EQ(unlimited.exitCode, 0) << unlimited.err;
  const std::string fullPage = readFile(dir.file("index.html"));
  const std::string fullPlaylist = readFile(dir.file(kPlaylistName));

  bool stoppedAtSeven = false;
  for (unsigned long limit = 7; limit <= 10; ++limit) {
    SCOPED_TRACE("RLIMIT_NOFILE " + std::to_string(limit));
    restoreOldPages(dir);
    const std::set<std::string> before = testing::entries(dir.path());
    const ChildResult result = runLimited(limit, args);
    if (result.exitCode == 0) {
      EXPECT_EQ(readFile(dir.file("index.html")), fullPage);
      EXPECT_EQ(readFile(dir.file(kPlaylistName)), fullPlaylist);
      continue;
    }
    stoppedAtSeven = stoppedAtSeven || limit == 7;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("Unexpected Error: ", 0), 0U) << result.err;
    EXPECT_NE(result.err.find("Too many open files"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir.file("index.html")), kOldPage);
    EXPECT_EQ(readFile(dir.file(kPlaylistName)), kOldPlaylist);
    EXPECT_EQ(testing::entries(dir.path()), before) << "a temporary file was left behind";
  }
  if (GetParam().stopsAtSeven) {
    EXPECT_TRUE(stoppedAtSeven);
  }
}

// A level of a tree may hold more subdirectories than the process may hold descriptors: each is
// held open only while it is planned or written.
TEST(CliDescriptorLimitTreeTest, ATreeWiderThanTheLimitIsWritten) {
  TempDir dir;
  for (int i = 0; i < 60; ++i) {
    const std::string sub = "album " + std::to_string(100 + i);
    dir.mkdir(sub);
    dir.write(sub + "/song.mp3", "123");
  }
  const ChildResult result = runLimited(24, {"--recursive", "--bitrate", dir.path()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 61);
}

INSTANTIATE_TEST_SUITE_P(Options, CliDescriptorLimitTest, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
