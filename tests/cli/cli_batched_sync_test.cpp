// The system calls that make pages durable, as strace sees them: a batch of more than eight
// files made durable by one syncfs before any of it is renamed into place, a smaller one (a
// watch's page, a small tree, the starting page) by an fdatasync of each file and an fsync of the
// few directories renamed in before it; batches no more than a quarter of the descriptor limit,
// and their number following the files written rather than the directories; a run over an
// unchanged tree syncs, links and renames nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "faults/watched_run.h"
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

// A batch this large or smaller is synced file by file.
constexpr int kFewFiles = 8;

std::vector<std::string> traceArgs(const std::string& trace) {
  return {"/usr/bin/strace", "-f", "-qq", "-e", kCalls, "-o", trace, MP3TOHTML_CLI};
}

std::vector<std::string> tracedEnvironment() {
  std::vector<std::string> env{kFixedEpoch};
  env.push_back("ASAN_OPTIONS=detect_leaks=0");  // the leak checker cannot run under ptrace
  return env;
}

// The traced calls, by name, in the order made (any thread).
std::vector<std::string> callsIn(const std::string& trace) {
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

// The traced calls of a run over the tree.
std::vector<std::string> tracedCalls(const std::string& tree, unsigned long descriptors,
                                     const std::vector<std::string>& options) {
  TempDir out;
  const std::string trace = out.file("trace");
  const std::string limit = "--nofile=" + std::to_string(descriptors) + ":" + std::to_string(descriptors);
  std::vector<std::string> argv{"/usr/bin/prlimit", limit};
  for (const std::string& arg : traceArgs(trace)) argv.push_back(arg);
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(tree);
  std::vector<std::string> env = testing::baseEnvironment();
  for (const std::string& variable : tracedEnvironment()) env.push_back(variable);
  const ChildResult result = testing::runChild(argv, ChildSetup{env, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return callsIn(trace);
}

struct Batches {
  int syncs = 0;                 // syncfs
  int fileSyncs = 0;             // fdatasync
  int directorySyncs = 0;        // fsync
  int otherSyncs = 0;            // sync, sync_file_range
  int renames = 0;               // files put in place: renamed, or linked at a name nothing stood at
  int batches = 0;               // runs of renames, each after the syncs that made it durable
  int largest = 0;               // renames in one batch
  int largestFileByFile = 0;     // renames in one batch that no syncfs made durable
  bool renamedUnsynced = false;  // a file put in place that neither a syncfs nor an fdatasync of its batch covered
};

Batches batchesOf(const std::vector<std::string>& calls) {
  Batches b;
  int run = 0;
  bool renaming = false;
  bool wholeSystem = false;  // a syncfs since the batch before
  int synced = 0;            // fdatasync calls since the batch before
  for (const std::string& name : calls) {
    if (name.starts_with("rename") || name == "link in place") {
      if (!renaming) {
        renaming = true;
        run = 0;
        ++b.batches;
      }
      ++b.renames;
      b.largest = std::max(b.largest, ++run);
      if (!wholeSystem) {
        b.largestFileByFile = std::max(b.largestFileByFile, run);
        if (synced-- <= 0) b.renamedUnsynced = true;
      }
      continue;
    }
    if (name.starts_with("link")) continue;  // under a hidden name, before its rename
    if (renaming) {
      renaming = false;
      wholeSystem = false;
      synced = 0;
    }
    if (name == "syncfs") {
      ++b.syncs;
      wholeSystem = true;
    } else if (name == "fdatasync") {
      ++b.fileSyncs;
      ++synced;
    } else if (name == "fsync") {
      ++b.directorySyncs;
    } else {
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

struct WidthCase {
  int dirs;
  int syncs;
  int fileSyncs;
  int directorySyncs;
};

// A tree of two: every batch is small, each file synced by itself, each directory renamed in by
// its own fsync before the batch after it (the starting one's at the end). A wide tree: one syncfs
// for the subdirectories' batch, one for the top's, which makes their renames durable too, then
// the starting directory's fsync for the top's renames.
TEST(CliBatchedSyncTest, ASmallTreeSyncsFileByFileAndAWideOneOneSyncfsForAllItsPages) {
  for (const WidthCase c : {WidthCase{2, 0, 6, 3}, WidthCase{60, 2, 0, 1}, WidthCase{300, 2, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.dirs) + " directories");
    TempDir dir;
    const Batches b = batchesOf(tracedCalls(flatTree(dir, c.dirs), 20000, {"--recursive", "--playlist"}));
    EXPECT_EQ(b.renames, 2 * (c.dirs + 1));
    EXPECT_EQ(b.syncs, c.syncs);
    EXPECT_EQ(b.fileSyncs, c.fileSyncs);
    EXPECT_EQ(b.directorySyncs, c.directorySyncs);
    EXPECT_EQ(b.otherSyncs, 0);
    EXPECT_LE(b.largestFileByFile, kFewFiles);
    EXPECT_FALSE(b.renamedUnsynced);
  }
}

// Under a tight limit the batches are smaller, and there are more of them the more files there
// are to write; each stays within a quarter of the limit, and each of more than a few files is
// made durable by a syncfs.
TEST(CliBatchedSyncTest, BatchesFollowTheFilesWrittenWithinAQuarterOfTheLimit) {
  constexpr unsigned long kLimit = 144;  // batches of 16 files
  TempDir few;
  TempDir many;
  const Batches small = batchesOf(tracedCalls(flatTree(few, 10), kLimit, {"--recursive", "--playlist"}));
  const Batches large = batchesOf(tracedCalls(flatTree(many, 160), kLimit, {"--recursive", "--playlist"}));
  EXPECT_EQ(small.renames, 22);
  EXPECT_EQ(large.renames, 322);
  EXPECT_GT(large.batches, 3 * small.batches);
  EXPECT_GE(large.syncs, 10);
  EXPECT_LE(large.largest, static_cast<int>(kLimit / 4));
  EXPECT_GT(large.largest, kFewFiles);
  for (const Batches* b : {&small, &large}) {
    EXPECT_LE(b->largestFileByFile, kFewFiles);
    EXPECT_FALSE(b->renamedUnsynced);
  }
}

TEST(CliBatchedSyncTest, AnUnchangedTreeIsNeitherSyncedNorRenamed) {
  TempDir dir;
  const std::string tree = flatTree(dir, 20);
  const Batches first = batchesOf(tracedCalls(tree, 20000, {"--recursive", "--playlist", "--creation-time"}));
  ASSERT_EQ(first.renames, 42);
  const std::vector<std::string> again = tracedCalls(tree, 20000, {"--recursive", "--playlist", "--creation-time"});
  EXPECT_EQ(again, std::vector<std::string>{});
}

// Each page a watch writes again is made durable by itself, without a syncfs of the file system
// the rest of the disk's writers share.
TEST(CliBatchedSyncTest, AWatchedPageIsSyncedByItselfAndItsDirectory) {
  TempDir dir;
  TempDir out;
  const std::string trace = out.file("trace");
  std::vector<std::string> argv = traceArgs(trace);
  argv.push_back("--watch");
  argv.push_back(dir.path());
  testing::WatchedRun run(argv, tracedEnvironment());
  const auto written = [&](std::size_t pages) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && run.running()) {
      const std::string text = run.outSoFar();
      std::size_t lines = 0;
      for (std::size_t at = text.find("Wrote "); at != std::string::npos; at = text.find("Wrote ", at + 1)) ++lines;
      if (lines >= pages) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  ASSERT_TRUE(written(1)) << run.errSoFar();
  dir.write("a.mp3", "123");
  ASSERT_TRUE(written(2)) << run.outSoFar();
  dir.write("b.mp3", "123");
  ASSERT_TRUE(written(3)) << run.outSoFar();
  // The program itself, which strace started, ends as a watch does.
  std::ifstream children("/proc/" + std::to_string(run.pid()) + "/task/" + std::to_string(run.pid()) + "/children");
  pid_t watching = 0;
  ASSERT_TRUE(children >> watching);
  ASSERT_EQ(::kill(watching, SIGTERM), 0);
  const testing::WatchedOutcome outcome = run.wait(std::chrono::seconds(20));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;

  const Batches b = batchesOf(callsIn(trace));
  EXPECT_EQ(b.renames, 3);
  EXPECT_EQ(b.syncs, 0);
  EXPECT_EQ(b.fileSyncs, 3);
  EXPECT_EQ(b.directorySyncs, 3);
  EXPECT_FALSE(b.renamedUnsynced);
}

}  // namespace
}  // namespace mp3tohtml
