#include "generator/threaded_facts_source.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace mp3tohtml {

namespace {

constexpr unsigned kMostThreads = 16;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max() / 2;

// The walk's own thread is one of the cores' threads: the pool takes the others, so the walk,
// which every row waits for, is never left without a core.
unsigned defaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostThreads);
}

}  // namespace

ThreadedFactsSource::ThreadedFactsSource(FileSystem& files, const FactsPlan& plan, ThreadedFactsConfig config)
    : files_(files), directory_(plan.directory), names_(plan.names), wanted_(plan.wanted),
      skipPartial_(plan.skipPartial) {
  const std::size_t listChunks = std::max<std::size_t>(1, (names_.size() + kChunk - 1) / kChunk);
  const std::size_t ringChunks = std::min(std::max<std::size_t>(2, config.window / kChunk), listChunks);
  capacity_ = ringChunks * kChunk;
  releaseStep_ = std::max<std::size_t>(1, ringChunks / 4) * kChunk;
  ring_.resize(capacity_);
  chunks_ = std::vector<Chunk>(ringChunks);
  const unsigned wanted = config.threads != 0 ? config.threads : defaultThreads();
  const auto count = static_cast<unsigned>(std::min<std::size_t>(wanted, listChunks));
  threads_.reserve(count);
  try {
    for (unsigned t = 0; t < count; ++t) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for (none at all: the walk reads each entry itself).
  }
}

ThreadedFactsSource::~ThreadedFactsSource() {
  stop_.store(true, std::memory_order_relaxed);
  released_.store(kNoLimit, std::memory_order_release);
  released_.notify_all();
  threads_.clear();  // joins
}

const FileFacts& ThreadedFactsSource::at(std::size_t index) {
  if (threads_.empty()) {
    ring_.front() = files_.readFacts(directory_, names_[index], wanted_);
    return ring_.front();
  }
  const std::size_t c = index / kChunk;
  if (c != current_) {
    // Release first: after a long run of skipped entries the chunk asked for may lie beyond the
    // ring's room, and its thread waits for exactly this. Releasing a quarter ring at a time
    // wakes the waiting threads a few times a window instead of once a chunk.
    current_ = c;
    const std::size_t reached = c * kChunk - c * kChunk % releaseStep_;
    if (reached > released_.load(std::memory_order_relaxed)) {
      released_.store(reached, std::memory_order_release);
      released_.notify_all();
    }
    Chunk& chunk = chunks_[c % chunks_.size()];
    for (std::size_t done = chunk.done.load(std::memory_order_acquire); done != c + 1;
         done = chunk.done.load(std::memory_order_acquire)) {
      chunk.done.wait(done, std::memory_order_acquire);
    }
    if (chunk.error) std::rethrow_exception(chunk.error);
  }
  return ring_[index % capacity_];
}

void ThreadedFactsSource::work() {
  while (!stop_.load(std::memory_order_relaxed)) {
    const std::size_t c = nextChunk_.fetch_add(1, std::memory_order_relaxed);
    const std::size_t begin = c * kChunk;
    if (begin >= names_.size()) return;
    const std::size_t end = std::min(begin + kChunk, names_.size());
    if (!waitForRoom(end)) return;
    Chunk& chunk = chunks_[c % chunks_.size()];
    chunk.error = nullptr;
    try {
      for (std::size_t i = begin; i < end; ++i) {
        if (isSkippedEntry(names_[i], skipPartial_)) continue;  // never asked for
        ring_[i % capacity_] = files_.readFacts(directory_, names_[i], wanted_);
      }
    } catch (...) {
      chunk.error = std::current_exception();  // the walk meets it where the serial walk would
    }
    chunk.done.store(c + 1, std::memory_order_release);
    chunk.done.notify_one();
  }
}

// The chunk ending at `end` may be written once the walk has moved past what it would overwrite.
bool ThreadedFactsSource::waitForRoom(std::size_t end) {
  for (std::size_t released = released_.load(std::memory_order_acquire); end > released + capacity_;
       released = released_.load(std::memory_order_acquire)) {
    released_.wait(released, std::memory_order_acquire);
  }
  return !stop_.load(std::memory_order_relaxed);
}

std::unique_ptr<FactsSource> makeThreadedFactsSource(FileSystem& files, const FactsPlan& plan) {
  return std::make_unique<ThreadedFactsSource>(files, plan, ThreadedFactsConfig{});
}

FactsSourceFactory threadedFactsSourceFactory(ThreadedFactsConfig config) {
  return [config](FileSystem& files, const FactsPlan& plan) -> std::unique_ptr<FactsSource> {
    return std::make_unique<ThreadedFactsSource>(files, plan, config);
  };
}

}  // namespace mp3tohtml
