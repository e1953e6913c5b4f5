#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace mp3tohtml {

// How a program started in a session of its own went in its first moments.
enum class StartOutcome {
  running,     // still running when the wait was over, or done with exit status 0
  gaveUp,      // ended within the wait with another status, or by a signal
  notStarted,  // not found, or not executable
};

// Starts argv[0] (looked up on PATH) with argv, standard input and output on /dev/null, never our
// child for long: it outlives us and is never our zombie. Waits at most `wait` to see it give up;
// an opener such as xdg-open gives up at once when it finds no program, or the program refuses.
StartOutcome startWatched(const std::vector<std::string>& argv, std::chrono::milliseconds wait);

}  // namespace mp3tohtml
