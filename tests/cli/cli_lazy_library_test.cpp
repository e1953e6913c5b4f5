// A run pays only for what it uses: SQLite is loaded when a cache is first opened, so a watch
// whose pages read no stream never maps it, while one whose pages do maps it by its first pass.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faults/watched_run.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;
using testing::WatchedOutcome;
using testing::WatchedRun;

std::string mapsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct LibraryCase {
  const char* name;
  std::vector<std::string> options;
  bool cacheOpened;
};

class CliLazyLibraryTest : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(CliLazyLibraryTest, SqliteIsMappedOnlyByARunThatOpensItsCache) {
  const LibraryCase& c = GetParam();
  TempDir home;
  TempDir music;
  music.write("song.mp3", "123");
  std::vector<std::string> argv{MP3TOHTML_CLI, "--watch"};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  argv.push_back(music.path());
  WatchedRun run(argv, {"HOME=" + home.path(), "XDG_CACHE_HOME=" + home.file("cache")});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (run.running() && run.errSoFar().find("Watching ") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(run.errSoFar().find("Watching "), std::string::npos) << run.errSoFar();
  const std::string maps = mapsOf(run.pid());
  run.kill(SIGTERM);
  const WatchedOutcome outcome = run.wait(std::chrono::seconds(60));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(maps.find("libsqlite3.so") != std::string::npos, c.cacheOpened) << maps;
}

const LibraryCase kLibraryCases[] = {
    {"AClassicPageReadsNoStream", {}, false},
    {"AModernPageReadsItsStreamsThroughTheCache", {"--style", "modern"}, true},
    {"NoCacheAsked", {"--style", "modern", "--no-cache"}, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, CliLazyLibraryTest, ::testing::ValuesIn(kLibraryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
