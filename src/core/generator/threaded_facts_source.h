#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "generator/facts_source.h"

namespace mp3tohtml {

struct ThreadedFactsConfig {
  unsigned threads = 0;       // 0: as many as the cores, at most 16
  std::size_t window = 4096;  // entries gathered ahead of the walk, at most
};

// Gathers the entries' facts ahead of the walk on a small pool of threads, a window of list
// positions at a time, and hands them over in list order: the walk, and so the page, is the same
// as with the serial source. The walk's thread gathers a chunk no thread has taken yet itself and
// waits only for one a thread is gathering.
class ThreadedFactsSource final : public FactsSource {
 public:
  ThreadedFactsSource(Directory& directory, const FactsPlan& plan, ThreadedFactsConfig config);
  ~ThreadedFactsSource() override;
  ThreadedFactsSource(const ThreadedFactsSource&) = delete;
  ThreadedFactsSource& operator=(const ThreadedFactsSource&) = delete;

  const FileFacts& at(std::size_t index) override;

 private:
  // Entries are claimed and handed over in chunks, so the threads meet once per chunk, not per file.
  static constexpr std::size_t kChunk = 32;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // One chunk's place in the ring; the chunks c, c + ringChunks, ... take it in turn.
  struct Slot {
    std::size_t done = 0;  // the number + 1 of the last chunk gathered into it
    std::exception_ptr error;
  };

  void work();
  // Waits until chunk c may be written: the walk has moved far enough, and the chunk before it
  // in its slot is complete (a chunk the walk jumped over may still be finishing). False: stop.
  bool waitToWrite(std::size_t c, std::unique_lock<std::mutex>& lock);
  void gather(std::size_t c);
  std::size_t chunkEnd(std::size_t c) const;
  Slot& slotOf(std::size_t c) { return slots_[c % slots_.size()]; }

  Directory& directory_;
  const NameList& names_;
  FactsWanted wanted_;
  bool skipPartial_;
  std::size_t capacity_ = 0;               // entries in the ring: a whole number of chunks
  std::size_t releaseStep_ = 0;            // the walk frees entries in steps of this many
  std::vector<FileFacts> ring_;            // entry i lives at i % capacity_
  std::atomic<std::size_t> nextChunk_{0};  // the next chunk nobody has taken

  std::mutex mutex_;  // guards what follows
  std::vector<Slot> slots_;
  std::size_t released_ = 0;  // entries below this are handed over; their places are free
  bool stop_ = false;
  std::size_t walkWaitsFor_ = kNone;
  std::size_t slotWaiters_ = 0;
  std::condition_variable roomMade_;   // released_ moved, or stop_
  std::condition_variable slotFreed_;  // a chunk was completed that a thread waits on
  std::condition_variable chunkDone_;  // the chunk the walk waits for is complete

  std::size_t current_ = kNone;  // the chunk the walk reads; the walk's thread only
  std::vector<std::jthread> threads_;
};

std::unique_ptr<FactsSource> makeThreadedFactsSource(Directory& directory, const FactsPlan& plan);
FactsSourceFactory threadedFactsSourceFactory(ThreadedFactsConfig config);
// For a run that may keep `cpus` threads busy: the walk's thread alone on one CPU, where a pool
// only takes turns with it; a pool of that many threads otherwise (at most 16).
FactsSourceFactory factsSourceFor(unsigned cpus);

}  // namespace mp3tohtml
