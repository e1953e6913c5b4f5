// The facts pool over a list made mostly of skipped names: whole chunks that the walk never asks
// for must not let the pool reuse their bookkeeping while their own thread still uses it. A lost
// hand-over hangs the walk (so each round runs in a child with a deadline), a mixed-up one hands
// the walk another entry's facts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "generator/facts/facts_source.h"
#include "generator/facts/threaded_facts_source.h"
#include "support/path_file_system.h"

namespace mp3tohtml {
namespace {

// The length of an entry is its list position, read from its name ("_" names are never asked).
class CountingFileSystem final : public testing::PathFileSystem {
 public:
  ListResult listFiles(std::string_view) override { return {}; }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return std::nullopt; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }
  FileFacts readFacts(std::string_view, std::string_view name, FactsWanted) override {
    FileFacts facts;
    facts.length = std::stoull(std::string(name.substr(1)));
    if (facts.length.value() % 3 == 0) std::this_thread::yield();
    return facts;
  }
};

// Runs of skipped names, each a few chunks long, between single names the walk asks for.
NameList skipHeavyNames() {
  NameList names;
  for (int i = 0; i < 40'000; ++i) names.add((i % 97 == 0 ? "t" : "_") + std::to_string(i));
  return names;
}

// One walk over the list: 0 when every asked entry came with its own facts.
int walkOnce(const NameList& names, ThreadedFactsConfig config) {
  CountingFileSystem files;
  const FactsPlan plan{names, FactsWanted{}, true};
  const DirectoryOpening dir = files.openDirectory("dir");
  ThreadedFactsSource source(*dir.directory, plan, config);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (isSkippedEntry(names[i], true)) continue;
    const FileFacts& facts = source.at(i);
    if (facts.length != i) return 2;
  }
  return 0;
}

TEST(ThreadedFactsSkipTest, SkippedChunksNeitherHangTheWalkNorMixUpFacts) {
  const NameList names = skipHeavyNames();
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      for (int walk = 0; walk < 8 && status == 0; ++walk) status = walkOnce(names, {8, 64});
      ::_exit(status);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool hung = false;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        hung = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(hung) << "round " << round << ": the walk waited for a chunk that never came";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": status " << status;
  }
}

}  // namespace
}  // namespace mp3tohtml
