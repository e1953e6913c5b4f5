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
//   sample rate and duration as 4 bytes each, little-endian, a byte of flags (1: ID3v1, 2: a
//   text tag, 4: a duration) and the six texts, each as a 4-byte length and its bytes.
void appendPackedFacts(const KeptFacts& facts, std::vector<std::uint8_t>& out);

// Nothing when the bytes are not what appendPackedFacts wrote.
std::optional<KeptFacts> unpackFacts(std::span<const std::uint8_t> bytes);

}  // namespace mp3tohtml
