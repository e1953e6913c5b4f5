// The MPEG header decoder on the fuzz input taken as a whole file, one decoder across all
// inputs as in the program (fields a call does not reach keep an earlier file's values).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "memory_file_system.h"
#include "metadata/mod_mp3_header.h"

namespace {

using mp3tohtml::fuzzing::check;

constexpr std::array<std::string_view, 15> kBitrates = {"0",  "32", "40", "48",  "56",  "64",  "80", "96",
                                                        "112", "128", "160", "192", "224", "256", "320"};
constexpr std::array<std::string_view, 4> kFrequencies = {"", "32000", "44100", "48000"};

bool oneOf(std::span<const std::string_view> values, std::string_view text) {
  return std::find(values.begin(), values.end(), text) != values.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::span<const std::uint8_t> current;
  // The decoder keeps a reference to its file system; the file system reads `current`.
  struct Forwarding final : mp3tohtml::FileSystem {
    mp3tohtml::DirectoryOpening openDirectory(std::string_view p) override {
      return mp3tohtml::fuzzing::MemoryFileSystem(current).openDirectory(p);
    }
    std::optional<std::uint64_t> fileLength(std::string_view) override { return current.size(); }
    std::optional<std::size_t> readAt(std::string_view p, std::uint64_t o, std::span<std::uint8_t> out) override {
      return mp3tohtml::fuzzing::MemoryFileSystem(current).readAt(p, o, out);
    }
  };
  static Forwarding forwarding;
  static mp3tohtml::modMP3Header fromFile(forwarding);
  static mp3tohtml::modMP3Header fromBytes(forwarding);

  current = std::span<const std::uint8_t>(data, size);
  const std::string frequencyBefore = fromFile.info().frequency;
  fromFile.readheader("song.mp3");

  std::array<std::uint8_t, 4> first{};
  std::copy_n(data, std::min<std::size_t>(size, first.size()), first.begin());
  fromBytes.decode(first);

  const mp3tohtml::Mp3HeaderInfo& info = fromFile.info();
  check(oneOf(kBitrates, info.bitrate), "bitrate outside the table", info.bitrate);
  check(oneOf(kFrequencies, info.frequency), "frequency outside the table", info.frequency);
  check(info.bitrate == fromBytes.info().bitrate, "readheader and decode disagree on bitrate");
  check(info.frequency == fromBytes.info().frequency, "readheader and decode disagree on frequency");
  // Frequency code 3 (reserved) keeps the earlier value.
  if (((first[2] >> 2) & 3U) == 3U) check(info.frequency == frequencyBefore, "reserved frequency changed the field");
  return 0;
}
