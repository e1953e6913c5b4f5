#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace mp3tohtml {

// The threads of a whole run, shared by every owner of Workers made with it: a thread is started
// only when a job finds none idle, at most most() of them, and then kept, waiting without CPU, for
// the jobs after, so that a tree of any number of directories starts no more than that. A small
// run that never wants one starts none. Of them, `working` are for jobs that compute, as many as
// the CPUs the run may keep busy beside its own thread; `waiting` more are for jobs that mostly
// wait (a cache's fetches ahead) meanwhile.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned working, unsigned waiting = 0) : working_(working), most_(working + waiting) {}
  ~WorkerPool();  // the jobs handed out are through by then: every Workers joins before it goes
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned working() const { return working_; }
  unsigned most() const { return most_; }
  // Threads started so far.
  unsigned started() const;

 private:
  friend class Workers;
  // What a thread of the pool runs: the work, then, once the thread counts as idle again, what
  // tells its owner the work is through, so that an owner who has heard it finds the thread free.
  struct Task {
    std::function<void()> work;
    std::function<void()> done;
  };
  // Hands `task` to an idle thread, or to a new one while there are fewer than most(); false
  // when there is neither.
  bool lend(Task task);
  void serve();

  const unsigned working_;
  const unsigned most_;
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable handed_;
  std::deque<Task> tasks_;  // handed out, not yet taken
  unsigned idle_ = 0;       // threads not at work, those started but not yet running among them
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// Threads of one owner, each running a job of the owner's, joined when it goes: threads of a
// WorkerPool when it is given one, its own otherwise. A thread that cannot be had (the pool's
// are busy, the system gives no more, or no memory is left for its start) is no error: the owner
// goes on with those it got and does what they leave on its own thread, so that a run works
// under any limit on threads, with none started at all.
class Workers {
 public:
  using Job = std::function<void(std::stop_token)>;

  explicit Workers(WorkerPool* pool = nullptr) : pool_(pool) {}
  ~Workers() { stop(); }
  Workers(Workers&& other) noexcept = default;
  Workers& operator=(Workers&& other) noexcept;  // the threads it held first are stopped and joined

  // Starts up to `count` more threads, each running a copy of `job`; how many it started.
  unsigned start(unsigned count, const Job& job);
  unsigned start(unsigned count, const std::function<void()>& job);

  unsigned size() const;
  bool empty() const { return size() == 0; }

  // Asks every job to stop through its token, then waits for them.
  void stop();
  // Waits for every job to end; none is held afterwards.
  void join();

 private:
  // What the jobs lent to a pool's threads share with their owner, wherever it moves.
  struct Lent {
    std::mutex mutex;  // guards what follows
    std::condition_variable ended;
    unsigned running = 0;
    unsigned started = 0;  // since the last join
    std::stop_source stop;
  };

  WorkerPool* pool_ = nullptr;
  std::shared_ptr<Lent> lent_;
  std::vector<std::jthread> threads_;
};

// Runs `job` on the calling thread and on up to `threads - 1` workers beside it, from `pool` when
// there is one, and returns once every one of them is through; how many threads ran it, the
// caller's among them.
unsigned runAlongside(unsigned threads, const std::function<void()>& job, WorkerPool* pool = nullptr);

}  // namespace mp3tohtml
