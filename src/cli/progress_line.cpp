/*
 * Draws a counter on standard error that overwrites itself. Each entry walked passes the cheap
 * tests first, then the clock, and only then causes a write. finish() belongs after the last
 * walked(), since a later one could draw the line again.
 */
#include "cli/progress_line.h"

#include <cstdio>

#include <unistd.h>

namespace mp3tohtml {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(100);
constexpr std::size_t kCheckEvery = 64;  // entries between looks at the clock

}  // namespace

ProgressLine::ProgressLine(std::size_t entries)
    : entries_(entries), terminal_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

void ProgressLine::walked(std::size_t index, std::uint64_t rows) {
  // Indexes 0, 64 and 128 get as far as the clock; those between cost no clock call.
  if (!terminal_ || index % kCheckEvery != 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || now - lastShown_ < kRefresh) return;
  lastShown_ = now;
  show(rows);
}

void ProgressLine::show(std::uint64_t rows) {
  std::fprintf(stderr, "\r%llu / %zu", static_cast<unsigned long long>(rows), entries_);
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
