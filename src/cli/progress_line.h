#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "generator/run/generate_index_page.h"

namespace mp3tohtml {

// "rows / entries" on a terminal's standard error, once a run has taken more than about a
// second; erased at the end. Silent when standard error is not a terminal.
class ProgressLine final : public Progress {
 public:
  explicit ProgressLine(std::size_t entries);
  void walked(std::size_t index, std::uint64_t rows) override;
  // Erases the line if one was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  void show(std::uint64_t rows);

  std::size_t entries_;
  bool terminal_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastShown_;
};

}  // namespace mp3tohtml
