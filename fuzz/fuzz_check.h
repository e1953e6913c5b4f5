#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace mp3tohtml::fuzzing {

// An invariant the output must keep; a violation stops the run as a crash, with the reason and
// the offending text in the report.
inline void check(bool condition, const char* what, std::string_view text = {}) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n[%.*s]\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace mp3tohtml::fuzzing
