/*
 * Packs what was read from one audio file into a flat run of bytes, and reads it back. Packing
 * adds to the end of the caller's buffer; unpacking walks the same layout through an Unpacker,
 * whose view shrinks with each read, so both sides must handle the fields in the same order. Bytes
 * that end early, run on too long or hold impossible numbers give no facts at all, not partial
 * ones.
 */
#include "platform/sqlite/packed_facts.h"

#include <algorithm>
#include <array>
#include <string>

namespace mp3tohtml {

namespace {

// Set by earlier versions, which kept whether a file ended with an ID3v1 tag: read and ignored.
constexpr std::uint8_t kFormerId3v1 = 1;
constexpr std::uint8_t kTextTag = 2;
constexpr std::uint8_t kDuration = 4;

// Least significant byte first, whatever the machine's own order: 320 (0x140) becomes 40 01 00 00.
void appendNumber(std::uint32_t value, std::vector<std::uint8_t>& out) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendBytes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads the packed bytes front to back.
class Unpacker {
 public:
  explicit Unpacker(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> byte() {
    if (bytes_.empty()) return std::nullopt;
    const std::uint8_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
  }
  // Starts from the last of the four bytes, the most significant: 40 01 00 00 gives 0, 0, 1, then
  // 1 * 256 + 64 = 320.
  std::optional<std::uint32_t> number() {
    const std::optional<std::span<const std::uint8_t>> four = take(4);
    if (!four) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | (*four)[static_cast<std::size_t>(i)];
    return value;
  }
  // The count is checked before the view is cut, since a span may not be cut past its end. A
  // refused take consumes nothing, and what is returned points into the caller's bytes.
  std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
    if (count > bytes_.size()) return std::nullopt;
    const std::span<const std::uint8_t> taken = bytes_.first(count);
    bytes_ = bytes_.subspan(count);
    return taken;
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A count of bytes, at most N, and that many bytes into out.
template <std::size_t N>
bool unpackCounted(Unpacker& in, std::array<std::uint8_t, N>& out, std::size_t& count) {
  const std::optional<std::uint8_t> n = in.byte();
  // A count above N must be refused before the copy, which would otherwise run past the end of
  // out.
  if (!n || *n > N) return false;
  const std::optional<std::span<const std::uint8_t>> bytes = in.take(*n);
  if (!bytes) return false;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  count = *n;
  return true;
}

constexpr int kMostKbps = 640;
constexpr std::array<int, 9> kMpegSampleRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

bool isPossibleStream(const AudioFacts& audio, std::uint64_t fileSize) {
  // A stored number above the signed range arrives here negative: ff ff ff ff unpacks as -1 and is
  // refused.
  if (audio.bitrateKbps < 0 || audio.bitrateKbps > kMostKbps) return false;
  if (audio.sampleRateHz != 0 &&
      std::find(kMpegSampleRates.begin(), kMpegSampleRates.end(), audio.sampleRateHz) == kMpegSampleRates.end()) {
    return false;
  }
  // The division rounds down, so a file of 2,500 bytes may last 2 seconds at most, and one of 999
  // bytes only 0.
  if (!audio.durationSeconds) return true;
  // At 8 kbit/s a second takes 1000 bytes.
  return *audio.durationSeconds >= 0 && static_cast<std::uint64_t>(*audio.durationSeconds) <= fileSize / 1000;
}

void appendPackedFacts(const KeptFacts& facts, std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(facts.headCount));
  // headCount must not exceed the array's size; the same holds for tailCount below.
  appendBytes(std::span(facts.head).first(facts.headCount), out);
  out.push_back(static_cast<std::uint8_t>(facts.tailCount));
  appendBytes(std::span(facts.tail).first(facts.tailCount), out);
  if (!facts.audio) {
    out.push_back(0);
    return;
  }
  const AudioFacts& audio = *facts.audio;
  out.push_back(1);
  appendNumber(static_cast<std::uint32_t>(audio.bitrateKbps), out);
  appendNumber(static_cast<std::uint32_t>(audio.sampleRateHz), out);
  appendNumber(static_cast<std::uint32_t>(audio.durationSeconds.value_or(0)), out);
  // An unknown duration was written as 0 above, so only this flag tells it from a real 0 seconds.
  // A text tag and a duration together give 6.
  out.push_back(static_cast<std::uint8_t>((audio.hasTextTag ? kTextTag : 0) | (audio.durationSeconds ? kDuration : 0)));
  // No names are stored with the texts: this order alone tells them apart, and unpackFacts repeats
  // it.
  for (const std::string* text :
       {&audio.title, &audio.artist, &audio.album, &audio.year, &audio.comment, &audio.genre}) {
    appendNumber(static_cast<std::uint32_t>(text->size()), out);
    out.insert(out.end(), text->begin(), text->end());
  }
}

std::optional<KeptFacts> unpackFacts(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  Unpacker in(bytes);
  KeptFacts facts;
  if (!unpackCounted(in, facts.head, facts.headCount) || !unpackCounted(in, facts.tail, facts.tailCount)) {
    return std::nullopt;
  }
  // unpackCounted lets through any count that fits, but a tail is kept whole or not at all.
  if (facts.tailCount != 0 && facts.tailCount != facts.tail.size()) return std::nullopt;
  const std::optional<std::uint8_t> stream = in.byte();
  if (!stream || *stream > 1) return std::nullopt;
  if (*stream == 0) return in.done() ? std::optional(facts) : std::nullopt;
  // These four are read without a stop between them; one missing value is enough for the test
  // below to refuse them all.
  const std::optional<std::uint32_t> bitrate = in.number();
  const std::optional<std::uint32_t> sampleRate = in.number();
  const std::optional<std::uint32_t> duration = in.number();
  const std::optional<std::uint8_t> flags = in.byte();
  // Flags outside the three known bits are refused: 7 passes, 8 does not.
  if (!bitrate || !sampleRate || !duration || !flags || (*flags & ~(kFormerId3v1 | kTextTag | kDuration)) != 0) {
    return std::nullopt;
  }
  AudioFacts& audio = facts.audio.emplace();
  audio.bitrateKbps = static_cast<std::int32_t>(*bitrate);
  audio.sampleRateHz = static_cast<std::int32_t>(*sampleRate);
  if ((*flags & kDuration) != 0) audio.durationSeconds = static_cast<std::int32_t>(*duration);
  audio.hasTextTag = (*flags & kTextTag) != 0;
  for (std::string* text : {&audio.title, &audio.artist, &audio.album, &audio.year, &audio.comment, &audio.genre}) {
    const std::optional<std::uint32_t> size = in.number();
    if (!size) return std::nullopt;
    // The length is held against the bytes that are left before any text is built, so a damaged
    // length cannot ask for a huge allocation.
    const std::optional<std::span<const std::uint8_t>> chars = in.take(*size);
    if (!chars) return std::nullopt;
    text->assign(chars->begin(), chars->end());
  }
  if (!in.done() || !isPossibleStream(audio, fileSize)) return std::nullopt;
  return facts;
}

}  // namespace mp3tohtml
