#include "generator/threaded_facts_source.h"

#include <algorithm>
#include <limits>
#include <new>
#include <system_error>

namespace mp3tohtml {

namespace {

constexpr unsigned kMostThreads = 16;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max() / 2;

// One gathering thread a core; the walk's thread gathers too when it finds a chunk untaken.
unsigned defaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMostThreads);
}

}  // namespace

ThreadedFactsSource::ThreadedFactsSource(Directory& directory, const FactsPlan& plan, ThreadedFactsConfig config)
    : directory_(directory), names_(plan.names), wanted_(plan.wanted), skipPartial_(plan.skipPartial) {
  const std::size_t listChunks = std::max<std::size_t>(1, (names_.size() + kChunk - 1) / kChunk);
  const std::size_t ringChunks = std::min(std::max<std::size_t>(2, config.window / kChunk), listChunks);
  capacity_ = ringChunks * kChunk;
  releaseStep_ = std::max<std::size_t>(1, ringChunks / 4) * kChunk;
  ring_.resize(capacity_);
  slots_.resize(ringChunks);
  const unsigned wanted = config.threads != 0 ? config.threads : defaultThreads();
  const auto count = static_cast<unsigned>(std::min<std::size_t>(wanted, listChunks));
  threads_.reserve(count);
  try {
    for (unsigned t = 0; t < count; ++t) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for; the walk gathers what no thread takes.
  } catch (const std::bad_alloc&) {
    // The same: out of this constructor, the started threads would wait for a walk that never
    // comes, and their join for them.
  }
}

ThreadedFactsSource::~ThreadedFactsSource() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    released_ = kNoLimit;
  }
  roomMade_.notify_all();
  slotFreed_.notify_all();
  threads_.clear();  // joins
}

const FileFacts& ThreadedFactsSource::at(std::size_t index) {
  const std::size_t c = index / kChunk;
  if (c == current_) return ring_[index % capacity_];
  current_ = c;
  std::unique_lock lock(mutex_);
  // Release first: after a long run of skipped entries the chunk asked for may lie beyond the
  // ring's room, and its thread waits for exactly this. A quarter ring at a time wakes the
  // waiting threads a few times a window instead of once a chunk.
  const std::size_t reached = c * kChunk - c * kChunk % releaseStep_;
  if (reached > released_) {
    released_ = reached;
    roomMade_.notify_all();
  }
  while (slotOf(c).done != c + 1) {
    std::size_t next = nextChunk_.load(std::memory_order_relaxed);
    if (next <= c) {
      // Not taken yet (the pool is starting, or behind): gathered here instead of waited for.
      if (!nextChunk_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) continue;
      if (!waitToWrite(next, lock)) break;
      lock.unlock();
      gather(next);
      lock.lock();
      continue;
    }
    walkWaitsFor_ = c;
    chunkDone_.wait(lock, [&] { return slotOf(c).done == c + 1; });
    walkWaitsFor_ = kNone;
  }
  if (const std::exception_ptr error = slotOf(c).error) std::rethrow_exception(error);
  return ring_[index % capacity_];
}

void ThreadedFactsSource::work() {
  for (;;) {
    const std::size_t c = nextChunk_.fetch_add(1, std::memory_order_relaxed);
    if (c * kChunk >= names_.size()) return;
    {
      std::unique_lock lock(mutex_);
      if (!waitToWrite(c, lock)) return;
    }
    gather(c);
  }
}

bool ThreadedFactsSource::waitToWrite(std::size_t c, std::unique_lock<std::mutex>& lock) {
  roomMade_.wait(lock, [&] { return stop_ || chunkEnd(c) <= released_ + capacity_; });
  const std::size_t before = c >= slots_.size() ? c - slots_.size() + 1 : 0;
  if (!stop_ && slotOf(c).done != before) {
    ++slotWaiters_;
    slotFreed_.wait(lock, [&] { return stop_ || slotOf(c).done == before; });
    --slotWaiters_;
  }
  return !stop_;
}

void ThreadedFactsSource::gather(std::size_t c) {
  std::exception_ptr error;
  try {
    for (std::size_t i = c * kChunk; i < chunkEnd(c); ++i) {
      if (isSkippedEntry(names_[i], skipPartial_)) continue;  // never asked for
      ring_[i % capacity_] = directory_.readFacts(names_[i], wantedFor(wanted_, names_[i]));
    }
  } catch (...) {
    error = std::current_exception();  // the walk meets it where the serial walk would
  }
  bool wakeWalk = false;
  bool wakeThreads = false;
  {
    const std::lock_guard lock(mutex_);
    slotOf(c).done = c + 1;
    slotOf(c).error = error;
    wakeWalk = walkWaitsFor_ == c;
    wakeThreads = slotWaiters_ > 0;
  }
  if (wakeWalk) chunkDone_.notify_one();
  if (wakeThreads) slotFreed_.notify_all();
}

std::size_t ThreadedFactsSource::chunkEnd(std::size_t c) const { return std::min((c + 1) * kChunk, names_.size()); }

std::unique_ptr<FactsSource> makeThreadedFactsSource(Directory& directory, const FactsPlan& plan) {
  return std::make_unique<ThreadedFactsSource>(directory, plan, ThreadedFactsConfig{});
}

FactsSourceFactory threadedFactsSourceFactory(ThreadedFactsConfig config) {
  return [config](Directory& directory, const FactsPlan& plan) -> std::unique_ptr<FactsSource> {
    return std::make_unique<ThreadedFactsSource>(directory, plan, config);
  };
}

FactsSourceFactory factsSourceFor(unsigned cpus) {
  if (cpus <= 1) return makeSerialFactsSource;
  ThreadedFactsConfig config;
  config.threads = std::min(cpus, kMostThreads);
  return threadedFactsSourceFactory(config);
}

}  // namespace mp3tohtml
