#include "threads/workers.h"

#include <new>
#include <system_error>

namespace mp3tohtml {

unsigned Workers::start(unsigned count, const Job& job) {
  unsigned started = 0;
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

void Workers::stop() {
  for (std::jthread& thread : threads_) thread.request_stop();
  join();
}

void Workers::join() {
  for (std::jthread& thread : threads_) thread.join();
  threads_.clear();
}

unsigned runAlongside(unsigned threads, const std::function<void()>& job) {
  Workers helpers;
  const unsigned started = threads > 1 ? helpers.start(threads - 1, job) : 0;
  job();
  helpers.join();
  return started + 1;
}

}  // namespace mp3tohtml
