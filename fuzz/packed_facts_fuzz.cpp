// The cache's packed facts read from fuzzed bytes, as a damaged cache file would hand them over.
// Whatever is accepted packs again into bytes that read back as the very same facts, so that what
// one run keeps the next one finds, and no accepted stream has numbers an MPEG stream cannot have.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/sqlite/packed_facts.h"

namespace {

using mp3tohtml::fuzzing::check;

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// The size of the file the entry is of: 4000 s at 8 kbit/s.
constexpr std::uint64_t kFileSize = 4'000'000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<mp3tohtml::KeptFacts> facts = mp3tohtml::unpackFacts(std::span(data, size), kFileSize);
  if (!facts) return 0;
  if (facts->audio) {
    const mp3tohtml::AudioFacts& audio = *facts->audio;
    check(audio.bitrateKbps >= 0 && audio.bitrateKbps <= 640, "a bitrate no stream has");
    check(!audio.durationSeconds || (*audio.durationSeconds >= 0 && *audio.durationSeconds <= 4000),
          "a length the file cannot hold");
  }
  check(facts->headCount <= facts->head.size(), "a head longer than its room");
  check(facts->tailCount == 0 || facts->tailCount == facts->tail.size(), "a tail of another length");
  std::vector<std::uint8_t> packed;
  mp3tohtml::appendPackedFacts(*facts, packed);
  const std::optional<mp3tohtml::KeptFacts> again = mp3tohtml::unpackFacts(packed, kFileSize);
  check(again.has_value(), "packed facts that do not read back", asText(packed));
  std::vector<std::uint8_t> repacked;
  mp3tohtml::appendPackedFacts(*again, repacked);
  check(repacked == packed, "facts that read back as others", asText(packed));
  return 0;
}
