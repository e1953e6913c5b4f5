// The Release command line under address-space limits (RLIMIT_AS, as `ulimit -v` sets it): a run
// sizes its threads and malloc arenas to the limit, so a recursive modern run over a tree of tagged
// songs that one thread can write within 32 MB writes the same pages under every limit above
// that, however many CPUs the machine has. Without the sizing, 15 CPUs failed "out of memory"
// between 60 and 250 MB and passed below.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "faults/watched_run.h"
#include "support/mp3_fixtures.h"
#include "support/release_cli.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kMegabyte = 1'000'000;

std::string padded(const std::string& text, std::size_t width) {
  std::string field = text;
  field.resize(width, '\0');
  return field;
}

// Three frames of MPEG-1 Layer III at 128 kbit/s, 44.1 kHz, and an ID3v1 tag.
std::string song(int number) {
  std::string frame("\xFF\xFB\x90\x64", 4);
  frame.resize(417, '\0');
  const std::string title = "Title " + std::to_string(number);
  return frame + frame + frame + "TAG" + padded(title, 30) + padded("Artist", 30) + padded("Album", 30) + "2004" +
         padded("", 30) + "\x0c";
}

// Twelve folders of 500 songs, as a library's albums are, and one of 600, which gets a pool of its own.
void makeTree(const TempDir& dir) {
  const auto fill = [&](const std::string& folder, int songs) {
    dir.mkdir("tree/" + folder);
    for (int i = 0; i < songs; ++i) dir.write("tree/" + folder + "/track " + std::to_string(i) + ".mp3", song(i));
  };
  for (int d = 0; d < 12; ++d) fill("album " + std::to_string(d), 500);
  fill("singles", 600);
}

std::map<std::string, std::string> pagesIn(const std::string& tree) {
  std::map<std::string, std::string> pages;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.path().filename() == "index.html") pages[entry.path().string()] = readFile(entry.path().string());
  }
  return pages;
}

void removePages(const std::string& tree) {
  for (const auto& [path, page] : pagesIn(tree)) fs::remove(path);
}

struct TreeRun {
  WatchedOutcome outcome;
  std::map<std::string, std::string> pages;
};

// A run from no pages, with the cache at `cache`, under the limit when one is given.
TreeRun runOver(const std::string& tree, const std::string& cache, std::optional<unsigned long> limit) {
  removePages(tree);
  std::vector<std::string> argv;
  if (limit) argv = {"/usr/bin/prlimit", "--as=" + std::to_string(*limit), "--"};
  argv.insert(argv.end(), {releaseCli(), "--style", "modern", "--recursive", "--cache", cache, tree});
  WatchedRun child(argv, {"SOURCE_DATE_EPOCH=1000000000"});
  TreeRun run{child.wait(std::chrono::seconds(120)), {}};
  run.pages = pagesIn(tree);
  return run;
}

TEST(AddressSpaceTest, EveryLimitFromOneThreadsNeedsUpWritesTheWholePages) {
  TempDir dir;
  makeTree(dir);
  const std::string tree = dir.file("tree");
  const TreeRun unlimited = runOver(tree, dir.file("reference.sqlite3"), std::nullopt);
  ASSERT_EQ(unlimited.outcome.exitCode, 0) << unlimited.outcome.err;
  ASSERT_EQ(unlimited.pages.size(), 14u);

  for (const unsigned long megabytes : {32ul, 48ul, 64ul, 100ul, 150ul, 250ul, 400ul, 600ul, 1000ul}) {
    // Each limit twice: with a cache to fill, every stream read, and with that cache to read.
    const std::string cache = dir.file("cache-" + std::to_string(megabytes) + ".sqlite3");
    for (const char* pass : {"cold", "warm"}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB, " + pass + " cache");
      const TreeRun limited = runOver(tree, cache, megabytes * kMegabyte);
      ASSERT_TRUE(limited.outcome.exited) << "signal " << limited.outcome.signal << ": " << limited.outcome.err;
      EXPECT_EQ(limited.outcome.exitCode, 0) << limited.outcome.err;
      EXPECT_TRUE(limited.pages == unlimited.pages) << limited.pages.size() << " pages, not the unlimited run's";
    }
  }
}

}  // namespace
}  // namespace mp3tohtml::testing
