// The system calls that make a tree's pages durable, as strace sees them: one syncfs for a whole
// batch of pages and playlists before any of them is renamed into place, never an fsync or
// fdatasync of a page (the starting directory's fsync alone makes the last rename durable),
// batches no more than a quarter of the descriptor limit, and their number following the files
// written rather than the directories; a run over an unchanged tree syncs, links and renames
// nothing.
#include <gtest/gtest.h>

#include <regex>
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
using testing::TempDir;

constexpr const char* kCalls = "syncfs,fsync,fdatasync,sync,sync_file_range,rename,renameat,renameat2,link,linkat";

// The traced calls of a run, by name, in the order made (any thread).
std::vector<std::string> tracedCalls(const std::string& tree, unsigned long descriptors,
                                     const std::vector<std::string>& options) {
  TempDir out;
  const std::string trace = out.file("trace");
  const std::string limit = "--nofile=" + std::to_string(descriptors) + ":" + std::to_string(descriptors);
  std::vector<std::string> argv{"/usr/bin/prlimit", limit, "/usr/bin/strace", "-f", "-qq", "-e", kCalls, "-o", trace,
                                MP3TOHTML_CLI};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(tree);
  std::vector<std::string> env = testing::baseEnvironment();
  env.push_back(kFixedEpoch);
  env.push_back("ASAN_OPTIONS=detect_leaks=0");  // the leak checker cannot run under ptrace
  const ChildResult result = testing::runChild(argv, ChildSetup{env, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> calls;
  const std::regex call(R"(^\d+\s+([a-z_0-9]+)\()");
  // A link of the file itself at its name, not at a hidden one: it is put in place.
  const std::regex placingLink(R"(^\d+\s+linkat\([^,]*, "[^"]*", \d+, "[^."][^"]*")");
  const std::string text = readFile(trace);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (std::regex_search(line, placingLink)) {
      calls.push_back("link in place");
    } else if (std::smatch m; std::regex_search(line, m, call)) {
      calls.push_back(m[1]);
    }
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return calls;
}

struct Batches {
  int syncs = 0;
  int renames = 0;               // files put in place: renamed, or linked at a name nothing stood at
  int otherSyncs = 0;            // fsync, fdatasync and the like
  int largest = 0;               // renames after one syncfs before the next
  bool renamedUnsynced = false;  // a rename before any syncfs
};

Batches batchesOf(const std::vector<std::string>& calls) {
  Batches b;
  int run = 0;
  for (const std::string& name : calls) {
    if (name == "syncfs") {
      ++b.syncs;
      run = 0;
    } else if (name.starts_with("rename") || name == "link in place") {
      ++b.renames;
      if (b.syncs == 0) b.renamedUnsynced = true;
      b.largest = std::max(b.largest, ++run);
    } else if (!name.starts_with("link")) {
      ++b.otherSyncs;
    }
  }
  return b;
}

// `dirs` subdirectories of the tree, each with a song.
std::string flatTree(const TempDir& dir, int dirs) {
  for (int i = 0; i < dirs; ++i) {
    const std::string sub = "album " + std::to_string(i);
    dir.mkdir(sub);
    dir.write(sub + "/song.mp3", "123");
  }
  return dir.path();
}

TEST(CliBatchedSyncTest, OneSyncfsForAllThePagesOfATreeWhateverItsWidth) {
  for (const int dirs : {2, 60, 300}) {
    SCOPED_TRACE(std::to_string(dirs) + " directories");
    TempDir dir;
    const Batches b = batchesOf(tracedCalls(flatTree(dir, dirs), 20000, {"--recursive", "--playlist"}));
    // Every page and playlist renamed once: the subdirectories' batch, then the top's, then the
    // starting directory's fsync for the top's renames.
    EXPECT_EQ(b.renames, 2 * (dirs + 1));
    EXPECT_EQ(b.syncs, 2);
    EXPECT_EQ(b.otherSyncs, 1);
    EXPECT_FALSE(b.renamedUnsynced);
  }
}

// Under a tight limit the batches are smaller, and there are more of them the more files there
// are to write; each stays within a quarter of the limit.
TEST(CliBatchedSyncTest, BatchesFollowTheFilesWrittenWithinAQuarterOfTheLimit) {
  constexpr unsigned long kLimit = 48;
  TempDir few;
  TempDir many;
  const Batches small = batchesOf(tracedCalls(flatTree(few, 10), kLimit, {"--recursive", "--playlist"}));
  const Batches large = batchesOf(tracedCalls(flatTree(many, 80), kLimit, {"--recursive", "--playlist"}));
  EXPECT_EQ(small.renames, 22);
  EXPECT_EQ(large.renames, 162);
  EXPECT_GT(large.syncs, 3 * small.syncs);
  EXPECT_LE(large.largest, static_cast<int>(kLimit / 4));
  EXPECT_LE(small.largest, static_cast<int>(kLimit / 4));
  EXPECT_EQ(large.otherSyncs, 1);
  EXPECT_FALSE(large.renamedUnsynced);
}

TEST(CliBatchedSyncTest, AnUnchangedTreeIsNeitherSyncedNorRenamed) {
  TempDir dir;
  const std::string tree = flatTree(dir, 20);
  const Batches first = batchesOf(tracedCalls(tree, 20000, {"--recursive", "--playlist", "--creation-time"}));
  ASSERT_EQ(first.renames, 42);
  const std::vector<std::string> again = tracedCalls(tree, 20000, {"--recursive", "--playlist", "--creation-time"});
  EXPECT_EQ(again, std::vector<std::string>{});
}

}  // namespace
}  // namespace mp3tohtml
