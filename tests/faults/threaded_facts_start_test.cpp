// The facts pool when memory runs out while it starts, at each of its start's allocations in
// turn: it either fails as a whole (std::bad_alloc reaches the caller) or runs with the threads
// it could start and hands over every entry's own facts. A started thread left behind would wait
// for a walk that never comes, and its join for it: each attempt runs in a child with a deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "generator/facts/facts_source.h"
#include "generator/facts/threaded_facts_source.h"
#include "support/child_process.h"
#include "support/path_file_system.h"

namespace {

// While armed, the allocation of that number (from 0) fails.
std::atomic<long> failing{-1};
std::atomic<long> allocations{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t size) {
  if (failing.load() >= 0 && allocations.fetch_add(1) == failing.load()) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace mp3tohtml {
namespace {

// The length of an entry is its list position, read from its name.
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
    return facts;
  }
};

constexpr int kHandedOver = 0;
constexpr int kFailedAsAWhole = 1;
constexpr int kWrongFacts = 2;

// One start with allocation `k` failing, then a walk over a list far longer than the ring.
int startAndWalk(long k) {
  NameList names;
  for (int i = 0; i < 1000; ++i) names.add("t" + std::to_string(i));
  CountingFileSystem files;
  const FactsPlan plan{names, FactsWanted{}, true};
  const DirectoryOpening dir = files.openDirectory("dir");
  try {
    allocations = 0;
    failing = k;
    ThreadedFactsSource source(*dir.directory, plan, ThreadedFactsConfig{.threads = 4, .window = 64});
    failing = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (source.at(i).length != i) return kWrongFacts;
    }
  } catch (const std::bad_alloc&) {
    return kFailedAsAWhole;
  }
  // Whether allocation k came before the walk: the parent stops once the start has no more.
  return failed ? kHandedOver : 10;
}

TEST(ThreadedFactsStartTest, OutOfMemoryWhileStartingLeavesNoThreadBehind) {
  for (long k = 0;; ++k) {
    const std::optional<int> status = testing::inChild([k] { return startAndWalk(k); }, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "allocation " << k << ": a thread was left waiting";
    if (*status == 10) break;  // the start has fewer allocations
    ASSERT_TRUE(*status == kHandedOver || *status == kFailedAsAWhole) << "allocation " << k << ": status " << *status;
    ASSERT_LT(k, 1000) << "the start never ends";
  }
}

}  // namespace
}  // namespace mp3tohtml
