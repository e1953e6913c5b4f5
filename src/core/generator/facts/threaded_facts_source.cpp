#include "generator/facts/threaded_facts_source.h"

#include <algorithm>
#include <new>

#include "generator/facts/cached_stream_facts.h"

namespace mp3tohtml {

namespace {

constexpr unsigned kMostThreads = 16;
// 1,000 entries measured took 6.2 ms on one thread and 6.4 with fifteen; 10,000 took 21 and 14.
constexpr std::size_t kMeasuredAlone = 2048;

}  // namespace

ThreadedFactsSource::ThreadedFactsSource(Directory& directory, const FactsPlan& plan, ThreadedFactsConfig config)
    : directory_(directory), names_(plan.names), wanted_(plan.wanted), skipPartial_(plan.skipPartial), plan_(plan),
      rowMakers_(plan.rowMakers), walkRows_(rowMakers_ ? rowMakers_() : nullptr), workers_(config.pool) {
  const std::size_t listShare = (names_.size() + kWindows - 1) / kWindows;  // a short list takes no more room
  windowSize_ = std::clamp<std::size_t>(config.window / kWindows, 1, std::max<std::size_t>(1, listShare));
  room_.resize(kWindows * windowSize_);
  const std::size_t listChunks = (names_.size() + kChunk - 1) / kChunk;
  const auto count = static_cast<unsigned>(std::min<std::size_t>(config.threads, listChunks));
  shares_ = 2 * (std::size_t{count} + 1);
  postNext();
  // With fewer, the walk's thread gathers what they leave.
  workers_.start(count, [this] { work(); });
}

ThreadedFactsSource::~ThreadedFactsSource() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  claimable_.notify_one();  // each thread that leaves wakes the next
  workers_.join();          // once each thread is through the chunk it holds
}

const FileFacts& ThreadedFactsSource::at(std::size_t index) {
  // A run of skipped entries passes whole windows, where nothing is read.
  while (index >= readEnd_) advance();
  const Entry& entry = read_[index - readBegin_];
  if (entry.error) std::rethrow_exception(entry.error);
  return entry.facts;
}

const RowBytes& ThreadedFactsSource::rowAt(std::size_t index) { return read_[index - readBegin_].row; }

void ThreadedFactsSource::advance() {
  const std::size_t next = windowsTaken_;
  std::unique_lock lock(mutex_);
  passed_ = next;
  postNext();
  if (idle_ > 0 && hasWork()) {
    lock.unlock();
    claimable_.notify_one();
    lock.lock();
  }
  while (posted_ == next + 1 && gatherChunk(lock, walkRows_.get())) {
  }
  const Window& window = windowAt(next);
  completed_.wait(lock, [&] { return posted_ > next && window.complete(); });
  ++windowsTaken_;
  read_ = placeOf(next);
  readBegin_ = window.begin;
  readEnd_ = window.end;
}

void ThreadedFactsSource::work() {
  std::unique_ptr<RowMaker> rows;
  try {
    if (rowMakers_) rows = rowMakers_();
  } catch (const std::bad_alloc&) {
    return;  // the others and the walk's thread gather what this one leaves
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    claimable_.wait(lock, [this] { return hasWork(); });
    --idle_;
    // Out once the list's last entry is claimed (windows only move on), so that the walk's end
    // need not wait for the threads to wake. They leave one after another: threads that leave
    // at once each set up a malloc arena of their own to free their start's state in.
    if (stop_ || claimed_ == names_.size()) {
      const bool wake = idle_ > 0;
      lock.unlock();
      if (wake) claimable_.notify_one();
      return;
    }
    gatherChunk(lock, rows.get());
  }
}

bool ThreadedFactsSource::hasWork() const {
  return stop_ || claimed_ == names_.size() || claimed_ < windowAt(posted_ - 1).end;
}

void ThreadedFactsSource::postNext() {
  std::size_t begin = 0;
  if (posted_ > 0) {
    const Window& last = windowAt(posted_ - 1);
    if (claimed_ < last.end || last.end == names_.size()) return;
    begin = last.end;
  }
  if (posted_ >= passed_ + kWindows) return;
  windowAt(posted_) = Window{begin, std::min(begin + windowSize_, names_.size()), 0};
  ++posted_;
  claimed_ = begin;
}

bool ThreadedFactsSource::gatherChunk(std::unique_lock<std::mutex>& lock, RowMaker* rows) {
  const std::size_t number = posted_ - 1;
  Window& window = windowAt(number);
  if (claimed_ >= window.end) return false;
  const std::size_t from = claimed_;
  const std::size_t chunk = std::clamp<std::size_t>((names_.size() - from) / shares_, 1, kChunk);
  const std::size_t to = std::min(from + chunk, window.end);
  claimed_ = to;
  if (to == window.end) postNext();  // the pool goes on without waiting for the walk
  Entry* const entries = placeOf(number) + (from - window.begin);
  const bool wake = idle_ > 0 && hasWork();
  lock.unlock();
  if (wake) claimable_.notify_one();
  for (std::size_t i = from; i < to; ++i) {
    if (isSkippedEntry(names_[i], skipPartial_)) continue;  // never asked for
    Entry& entry = entries[i - from];
    try {
      entry.facts = readEntryFacts(directory_, names_[i], wantedFor(wanted_, names_[i]), cacheFor(plan_, names_[i]));
      if (rows && entry.facts.length) rows->build(names_[i], entry.facts, entry.row);
      entry.error = nullptr;
    } catch (...) {
      entry.error = std::current_exception();
    }
  }
  lock.lock();
  window.gathered += to - from;
  if (window.complete()) completed_.notify_one();
  return true;
}

FactsSourceFactory threadedFactsSourceFactory(ThreadedFactsConfig config) {
  return [config](Directory& directory, const FactsPlan& plan) -> std::unique_ptr<FactsSource> {
    const bool opened = plan.wanted.head || plan.wanted.tail || plan.wanted.audio;
    if (!opened && plan.names.size() < config.measuredAlone) return makeSerialFactsSource(directory, plan);
    return std::make_unique<ThreadedFactsSource>(directory, plan, config);
  };
}

FactsSourceFactory factsSourceFor(WorkerPool* pool) {
  if (!pool || pool->working() == 0) return makeSerialFactsSource;
  ThreadedFactsConfig config;
  config.threads = std::min(pool->working() + 1, kMostThreads);
  config.pool = pool;
  config.measuredAlone = kMeasuredAlone;
  return threadedFactsSourceFactory(config);
}

}  // namespace mp3tohtml
