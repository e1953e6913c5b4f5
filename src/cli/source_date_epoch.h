#pragma once

#include <cstdint>

namespace mp3tohtml {

enum class EpochStatus { unset, valid, malformed };

struct SourceDateEpoch {
  EpochStatus status = EpochStatus::unset;
  std::int64_t seconds = 0;
};

// The variable's text: unset or empty, else ASCII digits only, at most 253402300799
// (9999-12-31 23:59:59 UTC, the last instant a four-digit year can show).
SourceDateEpoch parseSourceDateEpoch(const char* value);

}  // namespace mp3tohtml
