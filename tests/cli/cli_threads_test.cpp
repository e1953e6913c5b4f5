// The threads a run starts, as strace sees them: one pool for the whole run, sized by the CPUs it
// may use (twice those less the run's own), whatever the number of directories of a tree, and
// none for a directory small enough to be read on one thread.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <sched.h>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::TempDir;

// Up to `most` of the CPUs this process may run on, as taskset's list.
std::vector<int> someCpus(int most) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<int>(cpus.size()) < most; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// Threads the run on `cpus` started (clone, clone3), with its exit code.
int threadsStarted(const std::vector<int>& cpus, const std::vector<std::string>& args, int& exitCode) {
  TempDir out;
  const std::string trace = out.file("trace");
  std::string list;
  for (const int cpu : cpus) list += (list.empty() ? "" : ",") + std::to_string(cpu);
  std::vector<std::string> argv{"/usr/bin/taskset", "-c", list,  "/usr/bin/strace", "-f", "-qq", "-e",
                                "clone,clone3",     "-o", trace, MP3TOHTML_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = testing::baseEnvironment();
  env.push_back(testing::kFixedEpoch);
  env.push_back("ASAN_OPTIONS=detect_leaks=0");  // the leak checker cannot run under ptrace
  const ChildResult result = testing::runChild(argv, ChildSetup{env, {}, false, {}});
  exitCode = result.exitCode;
  std::ifstream in(trace);
  const std::regex start(R"(^\d+\s+clone3?\()");
  int started = 0;
  for (std::string line; std::getline(in, line);) started += std::regex_search(line, start) ? 1 : 0;
  return started;
}

// `dirs` directories of `files` files each below the temporary directory (none: the files in it).
void fill(const TempDir& dir, int dirs, int files) {
  for (int d = 0; d < (dirs == 0 ? 1 : dirs); ++d) {
    const std::string sub = dirs == 0 ? "" : "album " + std::to_string(d) + "/";
    if (dirs != 0) dir.mkdir(sub);
    for (int f = 0; f < files; ++f) std::ofstream(dir.file(sub + "track " + std::to_string(f) + ".txt")) << f;
  }
}

struct ThreadCase {
  const char* name;
  int dirs;   // below the top; 0: a run over one directory
  int files;  // in each
  bool none;  // small enough to start no thread at all
};

class CliThreadsTest : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(CliThreadsTest, ARunStartsNoMoreThreadsThanItsPoolWhateverItsDirectories) {
  const std::vector<int> cpus = someCpus(4);
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs, where a run has a pool";
  const ThreadCase& c = GetParam();
  TempDir dir;
  fill(dir, c.dirs, c.files);
  std::vector<std::string> args{"--no-cache"};
  if (c.dirs != 0) args.push_back("--recursive");
  args.push_back(dir.path());
  int exitCode = -1;
  const int started = threadsStarted(cpus, args, exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_LE(started, c.none ? 0 : 2 * (static_cast<int>(cpus.size()) - 1));
}

const ThreadCase kThreadCases[] = {
    {"ATreeOfManyLargeDirectories", 24, 600, false},
    {"OneLargeDirectory", 0, 3000, false},
    {"ATreeOfSmallDirectories", 60, 5, false},
    {"OneSmallDirectory", 0, 1000, true},
};

INSTANTIATE_TEST_SUITE_P(Shapes, CliThreadsTest, ::testing::ValuesIn(kThreadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
