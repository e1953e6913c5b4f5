#pragma once

#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace mp3tohtml {

// Threads of one owner, each running a job of the owner's, joined when it goes. A thread that
// cannot be had (the system gives no more, or no memory is left for its start) is no error: the
// owner goes on with those it got and does what they leave on its own thread, so that a run works
// under any limit on threads, with none started at all.
class Workers {
 public:
  using Job = std::function<void(std::stop_token)>;

  Workers() = default;
  ~Workers() = default;  // stops and joins
  Workers(Workers&&) = default;
  Workers& operator=(Workers&&) = default;  // the threads it held first are stopped and joined

  // Starts up to `count` more threads, each running a copy of `job`; how many it started.
  unsigned start(unsigned count, const Job& job);
  unsigned start(unsigned count, const std::function<void()>& job);

  unsigned size() const { return static_cast<unsigned>(threads_.size()); }
  bool empty() const { return threads_.empty(); }

  // Asks every job to stop through its token, then waits for them.
  void stop();
  // Waits for every job to end; none is held afterwards.
  void join();

 private:
  std::vector<std::jthread> threads_;
};

// Runs `job` on the calling thread and on up to `threads - 1` workers beside it, and returns once
// every one of them is through; how many threads ran it, the caller's among them.
unsigned runAlongside(unsigned threads, const std::function<void()>& job);

}  // namespace mp3tohtml
