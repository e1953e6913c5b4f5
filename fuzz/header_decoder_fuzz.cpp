// The MPEG header decoder on the fuzz input taken as a whole file, the readings kept across all
// inputs as in the program (a field a header does not give keeps an earlier file's value).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "memory_file_system.h"
#include "metadata/mp3_header.h"

namespace {

using mp3tohtml::fuzzing::check;

constexpr std::array<int, 15> kBitrates = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 3> kFrequencies = {32000, 44100, 48000};

bool oneOf(std::span<const int> values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static mp3tohtml::HeaderReadings readings;
  mp3tohtml::fuzzing::MemoryFileSystem files{std::span<const std::uint8_t>(data, size)};
  const mp3tohtml::FileFacts facts = files.openDirectory("/music").directory->readFacts("song.mp3", {true, false});
  check(facts.opened, "a file in memory could not be read");
  const std::optional<mp3tohtml::Mp3Header> fromFile = mp3tohtml::decodeMp3Header(facts.head);

  std::array<std::uint8_t, 4> first{};
  std::copy_n(data, std::min<std::size_t>(size, first.size()), first.begin());
  const mp3tohtml::Mp3Header fromBytes = mp3tohtml::decodeMp3Header(first);

  check(oneOf(kBitrates, fromFile->bitrateKbps), "bitrate outside the table", std::to_string(fromFile->bitrateKbps));
  check(!fromFile->frequencyHz || oneOf(kFrequencies, *fromFile->frequencyHz), "frequency outside the table",
        std::to_string(fromFile->frequencyHz.value_or(0)));
  check(fromFile->bitrateKbps == fromBytes.bitrateKbps, "the facts' head and the first bytes disagree on bitrate");
  check(fromFile->frequencyHz == fromBytes.frequencyHz, "the facts' head and the first bytes disagree on frequency");

  const std::optional<int> frequencyBefore = readings.frequencyHz;
  readings.take(*fromFile);
  check(readings.bitrateKbps == fromFile->bitrateKbps, "the bitrate was not taken");
  // Frequency code 3 (reserved) keeps the earlier value.
  if (((first[2] >> 2) & 3U) == 3U) check(readings.frequencyHz == frequencyBefore, "reserved frequency changed it");
  return 0;
}
