#include "cli/progress_line.h"

#include <cstdio>

#include <unistd.h>

namespace mp3tohtml {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(100);
constexpr std::size_t kCheckEvery = 64;  // entries between looks at the clock

}  // namespace

ProgressLine::ProgressLine(const AppState& state, std::size_t entries)
    : state_(state), entries_(entries), terminal_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

void ProgressLine::entrySelected(std::size_t index) {
  if (!terminal_ || index % kCheckEvery != 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || now - lastShown_ < kRefresh) return;
  lastShown_ = now;
  show();
}

void ProgressLine::show() {
  std::fprintf(stderr, "\r%llu / %zu", static_cast<unsigned long long>(state_.v), entries_);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::finish() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace mp3tohtml
