#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

// What a file was read as, in the bytes of one column: a fetch of a directory's entries then reads
// few columns a row and builds no text until an entry is asked for.
//   head count (0-4), head; tail count (0 or 128), tail; 0 for no stream, or 1, then bitrate,
//   sample rate and duration as 4 bytes each, little-endian, a byte of flags (2: a text tag,
//   4: a duration; 1, an ID3v1 tag to earlier versions, is ignored) and the six texts, each as a
//   4-byte length and its bytes.
void appendPackedFacts(const KeptFacts& facts, std::vector<std::uint8_t>& out);

// Whether an MPEG stream in a file of `fileSize` bytes can have these numbers: at most 640 kbit/s,
// a sample rate of the MPEG set, and no longer than the file lasts at 8 kbit/s, the lowest
// bitrate (0 for a bitrate or sample rate is "unknown").
bool isPossibleStream(const AudioFacts& audio, std::uint64_t fileSize);

// Nothing when the bytes are not what appendPackedFacts wrote for a file of `fileSize` bytes:
// numbers no stream of it can have were not stored by it either.
std::optional<KeptFacts> unpackFacts(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

}  // namespace mp3tohtml
