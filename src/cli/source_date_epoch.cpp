/*
 * Turns the variable's text into a status and a number of seconds, refusing text that is not
 * wholly a number in range.
 */
#include "cli/source_date_epoch.h"

#include <charconv>
#include <string_view>

namespace mp3tohtml {

namespace {

constexpr std::uint64_t kLastSecond = 253402300799ULL;

}  // namespace

SourceDateEpoch parseSourceDateEpoch(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  const std::string_view text(value);
  for (const char c : text) {
    if (c < '0' || c > '9') return {EpochStatus::malformed, 0};
  }
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // 253402300800 parses but is one past the limit; a number too long for 64 bits sets error
  // instead.
  if (error != std::errc() || end != text.data() + text.size() || seconds > kLastSecond) {
    return {EpochStatus::malformed, 0};
  }
  return {EpochStatus::valid, static_cast<std::int64_t>(seconds)};
}

}  // namespace mp3tohtml
