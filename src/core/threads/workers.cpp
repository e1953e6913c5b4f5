#include "threads/workers.h"

#include <new>
#include <system_error>
#include <utility>

namespace mp3tohtml {

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  handed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

unsigned WorkerPool::started() const {
  const std::lock_guard lock(mutex_);
  return static_cast<unsigned>(threads_.size());
}

bool WorkerPool::lend(Task task) {
  std::unique_lock lock(mutex_);
  const bool idle = idle_ > tasks_.size();
  if (!idle && threads_.size() >= most_) return false;
  try {
    if (!idle) threads_.reserve(threads_.size() + 1);  // so that a thread once started is always held
    tasks_.push_back(std::move(task));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (idle) {
    lock.unlock();
    handed_.notify_one();
    return true;
  }
  try {
    threads_.emplace_back([this] { serve(); });
  } catch (const std::system_error&) {
    tasks_.pop_back();  // no thread to be had: the owner does the work
    return false;
  } catch (const std::bad_alloc&) {
    tasks_.pop_back();  // the same, short of memory for a thread's start
    return false;
  }
  // Idle from now: a thread that has not yet begun to run still takes a task handed out after.
  ++idle_;
  return true;
}

void WorkerPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task.work();
    task.work = nullptr;
    lock.lock();
    ++idle_;
    lock.unlock();
    task.done();
    task.done = nullptr;
    lock.lock();
  }
}

Workers& Workers::operator=(Workers&& other) noexcept {
  if (this != &other) {
    stop();
    pool_ = other.pool_;
    lent_ = std::move(other.lent_);
    threads_ = std::move(other.threads_);
  }
  return *this;
}

unsigned Workers::start(unsigned count, const Job& job) {
  unsigned started = 0;
  if (pool_) {
    try {
      if (!lent_) lent_ = std::make_shared<Lent>();
      for (; started < count; ++started) {
        const std::shared_ptr<Lent> lent = lent_;
        // Made before it counts: a copy may find no memory.
        WorkerPool::Task task{[lent, job] { job(lent->stop.get_token()); },
                              [lent] {
                                const std::lock_guard lock(lent->mutex);
                                if (--lent->running == 0) lent->ended.notify_all();
                              }};
        {
          const std::lock_guard lock(lent->mutex);
          ++lent->running;
          ++lent->started;
        }
        if (!pool_->lend(std::move(task))) {
          const std::lock_guard lock(lent->mutex);
          --lent->running;
          --lent->started;
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      // No room for the job's copy: those started do the work.
    }
    return started;
  }
  try {
    threads_.reserve(threads_.size() + count);  // so that a thread once started is always held
    for (; started < count; ++started) threads_.emplace_back(job);
  } catch (const std::system_error&) {
    // No thread to be had: those started do the work.
  } catch (const std::bad_alloc&) {
    // The same, short of memory for a thread's start.
  }
  return started;
}

unsigned Workers::start(unsigned count, const std::function<void()>& job) {
  try {
    return start(count, Job([job](std::stop_token) { job(); }));
  } catch (const std::bad_alloc&) {
    return 0;  // no room for the job itself
  }
}

unsigned Workers::size() const {
  if (lent_) {
    const std::lock_guard lock(lent_->mutex);
    return lent_->started;
  }
  return static_cast<unsigned>(threads_.size());
}

void Workers::stop() {
  if (lent_) lent_->stop.request_stop();
  for (std::jthread& thread : threads_) thread.request_stop();
  join();
}

void Workers::join() {
  if (lent_) {
    std::unique_lock lock(lent_->mutex);
    lent_->ended.wait(lock, [this] { return lent_->running == 0; });
    lent_->started = 0;
    if (lent_->stop.stop_requested()) lent_->stop = std::stop_source();
  }
  for (std::jthread& thread : threads_) thread.join();
  threads_.clear();
}

unsigned runAlongside(unsigned threads, const std::function<void()>& job, WorkerPool* pool) {
  Workers helpers(pool);
  const unsigned started = threads > 1 ? helpers.start(threads - 1, job) : 0;
  job();
  helpers.join();
  return started + 1;
}

}  // namespace mp3tohtml
