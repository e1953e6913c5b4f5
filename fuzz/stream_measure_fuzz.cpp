// The stream measure on the fuzz input taken as a whole file: whatever it holds, a measure is one
// an MPEG stream can have, and the reads stay within the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "metadata/stream_measure.h"

namespace {

using mp3tohtml::fuzzing::check;

constexpr std::array<int, 9> kRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const mp3tohtml::ReadBytesAt read = [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
    check(offset <= size, "read past the file's end", std::to_string(offset));
    const std::size_t n = std::min<std::size_t>(into.size(), size - static_cast<std::size_t>(offset));
    if (n > 0) std::memcpy(into.data(), data + offset, n);
    return n;
  };
  const std::optional<mp3tohtml::StreamMeasure> measure = mp3tohtml::measureStream(read, 0, size);
  if (!measure) return 0;
  check(std::find(kRates.begin(), kRates.end(), measure->sampleRateHz) != kRates.end(), "a rate outside the set",
        std::to_string(measure->sampleRateHz));
  check(measure->seconds > 0, "no length", std::to_string(measure->seconds));
  check(measure->kbps >= 7.9 && measure->kbps <= 650, "a bitrate no stream has", std::to_string(measure->kbps));
  // Nothing lasts longer than its bytes at the slowest bitrate.
  check(measure->seconds <= static_cast<double>(size) * 8 / 7900, "longer than its bytes allow",
        std::to_string(measure->seconds));
  return 0;
}
