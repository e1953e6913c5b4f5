#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "generator/facts/facts_source.h"
#include "threads/workers.h"

namespace mp3tohtml {

struct ThreadedFactsConfig {
  unsigned threads = 0;        // besides the walk's, which gathers too while it waits for a window
  std::size_t window = 4096;   // entries gathered ahead of the walk or read by it, at most
  WorkerPool* pool = nullptr;  // where the threads come from; none: threads of the source's own
  // A list shorter than this whose files are measured and not opened is read on the walk's thread
  // alone: a measure costs a microsecond or two, a thread's start and hand-over tens.
  std::size_t measuredAlone = 0;
};

// Gathers the entries' facts a window of list positions at a time, a few windows ahead of the
// walk: a small pool of threads splits each window between them in chunks, and once a window is
// complete the walk reads it in list order. The walk, and so the page, is the same as with the
// serial source; a failure to read an entry reaches the walk when it asks for that entry.
class ThreadedFactsSource final : public FactsSource {
 public:
  ThreadedFactsSource(Directory& directory, const FactsPlan& plan, ThreadedFactsConfig config);
  ~ThreadedFactsSource() override;
  ThreadedFactsSource(const ThreadedFactsSource&) = delete;
  ThreadedFactsSource& operator=(const ThreadedFactsSource&) = delete;

  const FileFacts& at(std::size_t index) override;
  const RowBytes& rowAt(std::size_t index) override;

 private:
  // The walk's window and those gathered ahead of it, each in its own place in the room.
  static constexpr std::size_t kWindows = 4;
  // Entries are claimed in chunks, so the threads meet once per chunk, not per file; the
  // chunks shrink towards the list's end, so that the walk does not wait there for a long one.
  static constexpr std::size_t kChunk = 32;

  struct Entry {
    FileFacts facts;
    RowBytes row;
    std::exception_ptr error;  // what reading the entry, or building its row, threw
  };

  struct Window {
    std::size_t begin = 0;  // list positions [begin, end)
    std::size_t end = 0;
    std::size_t gathered = 0;  // entries whose chunk is complete
    bool complete() const { return gathered == end - begin; }
  };

  void work();
  // The walk moves on to its next window, once that is complete.
  void advance();
  // Posts the window after the one claimed, once that is claimed whole and the walk is through
  // the window whose place the new one takes.
  void postNext();
  // Gathers one unclaimed chunk, building its rows with `rows` when there is one; false when none
  // is left.
  bool gatherChunk(std::unique_lock<std::mutex>& lock, RowMaker* rows);
  // A chunk to claim, or the pool's end. A waiting thread is woken by the one before it that
  // took a chunk or left, so that no one thread (the walk's least) pays to wake them all.
  bool hasWork() const;
  Entry* placeOf(std::size_t window) { return room_.data() + window % kWindows * windowSize_; }
  Window& windowAt(std::size_t window) { return windows_[window % kWindows]; }
  const Window& windowAt(std::size_t window) const { return windows_[window % kWindows]; }

  Directory& directory_;
  const NameList& names_;
  FactsWanted wanted_;
  bool skipPartial_;
  const FactsPlan& plan_;
  std::function<std::unique_ptr<RowMaker>()> rowMakers_;
  std::unique_ptr<RowMaker> walkRows_;  // the walk's thread's, for the chunks it gathers
  std::size_t windowSize_ = 0;          // entries in a window, at most
  std::vector<Entry> room_;
  std::size_t shares_ = 1;  // the list's rest is claimed in chunks of rest / shares_, at most

  // The window the walk reads, for the walk's thread.
  std::size_t windowsTaken_ = 0;  // the one read is the last of them
  const Entry* read_ = nullptr;
  std::size_t readBegin_ = 0;
  std::size_t readEnd_ = 0;

  std::mutex mutex_;                      // guards what follows
  std::array<Window, kWindows> windows_;  // window w at w % kWindows
  std::size_t posted_ = 0;                // windows posted; the last is the one claimed
  std::size_t claimed_ = 0;               // positions of that window below this are taken
  std::size_t passed_ = 0;                // windows the walk is through, whose places are free
  unsigned idle_ = 0;                     // threads waiting for a chunk
  bool stop_ = false;
  std::condition_variable claimable_;  // a chunk is there to claim, or stop_
  std::condition_variable completed_;  // a window was completed

  Workers workers_;
};

FactsSourceFactory threadedFactsSourceFactory(ThreadedFactsConfig config);
// For a run whose threads are those of `pool` and its own: the walk's thread alone when the pool
// has none for work that computes, where they would only take turns with it, or for a directory
// of fewer than 2,048 entries only measured; otherwise one more than those (at most 16), as the
// walk mostly waits for them, of the pool's that are idle when a directory's walk starts.
FactsSourceFactory factsSourceFor(WorkerPool* pool);

}  // namespace mp3tohtml
