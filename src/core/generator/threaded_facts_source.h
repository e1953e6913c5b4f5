#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "generator/facts_source.h"

namespace mp3tohtml {

struct ThreadedFactsConfig {
  unsigned threads = 0;       // 0: one less than the cores (the walk has the last), at most 16
  std::size_t window = 4096;  // entries gathered ahead of the walk, at most
};

// Gathers the entries' facts ahead of the walk on a small pool of threads, a window of list
// positions at a time, and hands them over in list order: the walk, and so the page, is the same
// as with the serial source. The walk's thread only waits when it catches up with the pool.
class ThreadedFactsSource final : public FactsSource {
 public:
  ThreadedFactsSource(FileSystem& files, const FactsPlan& plan, ThreadedFactsConfig config);
  ~ThreadedFactsSource() override;
  ThreadedFactsSource(const ThreadedFactsSource&) = delete;
  ThreadedFactsSource& operator=(const ThreadedFactsSource&) = delete;

  const FileFacts& at(std::size_t index) override;

 private:
  // Entries are claimed and handed over in chunks, so the threads meet once per chunk, not per file.
  static constexpr std::size_t kChunk = 32;

  struct Chunk {
    std::atomic<std::size_t> done{0};  // the chunk's number + 1 once its facts are in place
    std::exception_ptr error;          // what gathering them threw
  };

  void work();
  bool waitForRoom(std::size_t end);

  FileSystem& files_;
  std::string directory_;
  const NameList& names_;
  FactsWanted wanted_;
  bool skipPartial_;
  std::size_t capacity_;           // entries in the ring: a whole number of chunks
  std::size_t releaseStep_;        // the walk frees slots in steps of this many entries
  std::vector<FileFacts> ring_;    // entry i lives at i % capacity_
  std::vector<Chunk> chunks_;      // chunk c at c % chunks_.size()
  std::atomic<std::size_t> nextChunk_{0};
  std::atomic<std::size_t> released_{0};  // entries below this are handed over; their slots are free
  std::atomic<bool> stop_{false};
  std::size_t current_ = static_cast<std::size_t>(-1);  // the chunk the walk reads
  std::vector<std::jthread> threads_;
};

std::unique_ptr<FactsSource> makeThreadedFactsSource(FileSystem& files, const FactsPlan& plan);
FactsSourceFactory threadedFactsSourceFactory(ThreadedFactsConfig config);

}  // namespace mp3tohtml
