#include "metadata/stream_measure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml {

namespace {

constexpr std::array<std::array<int, 15>, 5> kBitrates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 Layers II, III
}};

// The fastest stream there is (free format); the slowest is 8 kbit/s.
constexpr int kMostKbps = 640;
constexpr int kLeastKbps = 8;

// Audio this short is counted frame by frame even behind a header that matches it.
constexpr std::uint64_t kCountedOutright = 256 * 1024;

// Reads the file through one window of blocks, so that walking frame after frame reads each byte
// about once, and counts what it read against a budget.
class Window {
 public:
  Window(const ReadBytesAt& read, std::uint64_t budget) : read_(read), budget_(budget) {}

  // The n bytes from offset on; empty past the file's end or the budget.
  std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t n) {
    if (offset >= start_ && offset + n <= start_ + filled_) {
      return {buffer_.data() + (offset - start_), n};
    }
    if (exhausted_) return {};
    // A little before the offset too: a check of the frames ahead comes back to where it began.
    start_ = offset > kBehind ? offset - kBehind : 0;
    if (read_total_ + kBlock > budget_) {
      exhausted_ = true;
      filled_ = 0;
      return {};
    }
    buffer_.resize(kBlock);
    filled_ = read_(start_, buffer_);
    read_total_ += filled_;
    if (offset + n > start_ + filled_) return {};
    return {buffer_.data() + (offset - start_), n};
  }

  // The first offset from `offset` on, before `limit`, whose byte may start a frame; `limit` when
  // there is none, or the budget ends first.
  std::uint64_t nextSync(std::uint64_t offset, std::uint64_t limit) {
    while (offset < limit) {
      if (at(offset, 1).empty()) return limit;
      const std::size_t from = static_cast<std::size_t>(offset - start_);
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(filled_ - from, limit - offset));
      const void* found = std::memchr(buffer_.data() + from, 0xFF, count);
      if (found != nullptr)
        return start_ + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - buffer_.data());
      offset += count;
    }
    return limit;
  }

  bool exhausted() const { return exhausted_; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr std::size_t kBehind = 16 * 1024;  // more than three frames of any stream

  const ReadBytesAt& read_;
  std::uint64_t budget_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t read_total_ = 0;
  bool exhausted_ = false;
};

std::optional<MpegFrameHeader> headerAt(Window& window, std::uint64_t offset) {
  const std::span<const std::uint8_t> bytes = window.at(offset, 4);
  if (bytes.size() != 4) return std::nullopt;
  return parseFrameHeader(bytes.first<4>());
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t littleEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::uint32_t syncsafe(const std::uint8_t* p) {
  return ((p[0] & 0x7Fu) << 21) | ((p[1] & 0x7Fu) << 14) | ((p[2] & 0x7Fu) << 7) | (p[3] & 0x7Fu);
}

// Where the audio ends: before the tags players append, in whatever order they were appended.
std::uint64_t audioEnd(Window& window, std::uint64_t start, std::uint64_t end) {
  for (;;) {
    const std::uint64_t before = end;
    const auto take = [&](std::uint64_t bytes) { end = end - start > bytes ? end - bytes : start; };
    if (end - start >= 128 && startsWith(window.at(end - 128, 128), "TAG")) take(128);
    if (end - start >= 32) {
      const std::span<const std::uint8_t> footer = window.at(end - 32, 32);
      if (startsWith(footer, "APETAGEX")) {
        const std::uint64_t header = (littleEndian(footer.data() + 20) & 0x80000000u) != 0 ? 32 : 0;
        take(std::uint64_t{littleEndian(footer.data() + 12)} + header);
      }
    }
    if (const std::span<const std::uint8_t> tail =
            end - start >= 15 ? window.at(end - 15, 15) : std::span<const std::uint8_t>{};
        tail.size() == 15) {
      if (startsWith(tail.subspan(6), "LYRICS200") &&
          std::all_of(tail.begin(), tail.begin() + 6, [](std::uint8_t c) { return c >= '0' && c <= '9'; })) {
        take(std::stoull(std::string(tail.begin(), tail.begin() + 6)) + 15);
      } else if (startsWith(tail.subspan(6), "LYRICSEND")) {
        // The first version's tag has no size: its start is searched for, within its largest size.
        const std::uint64_t from = end - start > 5100 ? end - 5100 : start;
        const std::span<const std::uint8_t> lyrics = window.at(from, end - from);
        const std::string_view text(reinterpret_cast<const char*>(lyrics.data()), lyrics.size());
        const std::size_t begin = text.rfind("LYRICSBEGIN");
        if (begin != std::string_view::npos) end = from + begin;
      }
    }
    if (end - start >= 10) {
      const std::span<const std::uint8_t> footer = window.at(end - 10, 10);
      if (startsWith(footer, "3DI")) take(std::uint64_t{syncsafe(footer.data() + 6)} + 20);
    }
    if (end == before) return end;
  }
}

// A free-format frame's size without padding: how far the next header of its stream is.
int freeFrameBytes(Window& window, std::uint64_t offset, std::uint64_t end, const MpegFrameHeader& header) {
  // Free format, like any stream, runs between 8 and 640 kbit/s: its frames are between the sizes
  // those take.
  MpegFrameHeader fastest = header;
  fastest.bitrateKbps = kMostKbps;
  const auto largest = static_cast<std::uint64_t>(fastest.length()) + 1;
  const auto smallest = static_cast<std::uint64_t>(
      std::max(4, (kLeastKbps * 125 * header.samples() + header.sampleRateHz - 1) / header.sampleRateHz));
  const std::span<const std::uint8_t> own = window.at(offset, 4);
  if (own.size() != 4) return 0;
  const std::uint8_t second = own[1];
  for (std::uint64_t next = offset + smallest; next + 4 <= end && next - offset < largest; ++next) {
    const std::span<const std::uint8_t> bytes = window.at(next, 4);
    if (bytes.size() != 4) return 0;
    if (bytes[0] != 0xFF || bytes[1] != second) continue;
    const std::optional<MpegFrameHeader> other = parseFrameHeader(bytes.first<4>());
    const int padding = header.padded ? (header.layer == 1 ? 4 : 1) : 0;
    if (other && other->sameStream(header) && next - offset >= smallest + static_cast<std::uint64_t>(padding)) {
      return static_cast<int>(next - offset) - padding;
    }
  }
  return 0;
}

// Three frames of one stream one after another from offset, or fewer that end where the audio does.
bool framesFollow(Window& window, std::uint64_t offset, std::uint64_t end, std::optional<MpegFrameHeader> stream,
                  int freeBytes) {
  for (int count = 0; count < 3; ++count) {
    const std::optional<MpegFrameHeader> header = headerAt(window, offset);
    if (!header || (stream && !header->sameStream(*stream))) return false;
    if (!stream) stream = header;
    const int length = header->length(freeBytes);
    if (length < 4 || offset + static_cast<std::uint64_t>(length) > end) return false;
    offset += static_cast<std::uint64_t>(length);
    if (offset == end) return true;
  }
  return true;
}

// What a Xing, Info or VBRI header in the first frame counts.
struct InfoFrame {
  std::uint64_t audioFrames = 0;       // without the header's own frame
  std::optional<std::uint64_t> bytes;  // with it
};

std::optional<InfoFrame> infoFrameAt(Window& window, std::uint64_t offset, const MpegFrameHeader& header, int length) {
  const std::span<const std::uint8_t> frame = window.at(offset, static_cast<std::size_t>(std::min(length, 64)));
  const int sideInfo = header.version == 1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  for (const int at : {4 + sideInfo, 4 + sideInfo + 2}) {  // after the side information, and a CRC
    if (frame.size() < static_cast<std::size_t>(at) + 8) break;
    const std::span<const std::uint8_t> xing = frame.subspan(static_cast<std::size_t>(at));
    if (!startsWith(xing, "Xing") && !startsWith(xing, "Info")) continue;
    const std::uint32_t flags = bigEndian(xing.data() + 4);
    InfoFrame info;
    std::size_t field = 8;
    if ((flags & 1u) != 0 && xing.size() >= field + 4) {
      info.audioFrames = bigEndian(xing.data() + field);
      field += 4;
    }
    if ((flags & 2u) != 0 && xing.size() >= field + 4) info.bytes = bigEndian(xing.data() + field);
    return info;
  }
  if (frame.size() >= 54 && startsWith(frame.subspan(36), "VBRI")) {
    InfoFrame info;
    info.bytes = bigEndian(frame.data() + 46);
    // VBRI counts its own frame among the stream's.
    const std::uint32_t frames = bigEndian(frame.data() + 50);
    info.audioFrames = frames > 0 ? frames - 1 : 0;
    return info;
  }
  return std::nullopt;
}

}  // namespace

int MpegFrameHeader::samples() const {
  if (layer == 1) return 384;
  return layer == 2 || version == 1 ? 1152 : 576;
}

int MpegFrameHeader::length(int freeBytes) const {
  if (bitrateKbps == 0) return freeBytes > 0 ? freeBytes + (padded ? (layer == 1 ? 4 : 1) : 0) : 0;
  if (layer == 1) return (12000 * bitrateKbps / sampleRateHz + (padded ? 1 : 0)) * 4;
  const int perKbps = layer == 2 || version == 1 ? 144000 : 72000;
  return perKbps * bitrateKbps / sampleRateHz + (padded ? 1 : 0);
}

bool MpegFrameHeader::sameStream(const MpegFrameHeader& other) const {
  return version == other.version && layer == other.layer && sampleRateHz == other.sampleRateHz &&
         (bitrateKbps == 0) == (other.bitrateKbps == 0);
}

std::optional<MpegFrameHeader> parseFrameHeader(std::span<const std::uint8_t, 4> bytes) {
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return std::nullopt;
  const unsigned versionBits = (bytes[1] >> 3) & 3u;
  const unsigned layerBits = (bytes[1] >> 1) & 3u;
  const unsigned bitrateIndex = bytes[2] >> 4;
  const unsigned rateIndex = (bytes[2] >> 2) & 3u;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
  MpegFrameHeader header;
  header.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  header.layer = 4 - static_cast<int>(layerBits);
  const std::size_t table = header.version == 1 ? static_cast<std::size_t>(header.layer - 1)
                            : header.layer == 1 ? 3
                                                : 4;
  header.bitrateKbps = kBitrates[table][bitrateIndex];
  static constexpr std::array<int, 3> kMpeg1Rates = {44100, 48000, 32000};
  const int divisor = header.version == 1 ? 1 : header.version == 2 ? 2 : 4;
  header.sampleRateHz = kMpeg1Rates[rateIndex] / divisor;
  header.padded = (bytes[2] & 2u) != 0;
  header.mono = (bytes[3] >> 6) == 3;
  return header;
}

std::optional<int> frameHeaderKbps(std::span<const std::uint8_t, 4> bytes) {
  const std::optional<MpegFrameHeader> header = parseFrameHeader(bytes);
  if (!header || header->bitrateKbps == 0) return std::nullopt;
  return header->bitrateKbps;
}

std::optional<StreamMeasure> measureStream(const ReadBytesAt& read, std::uint64_t start, std::uint64_t fileSize,
                                           const StreamLimits& limits) {
  if (start >= fileSize) return std::nullopt;
  Window window(read, limits.mostBytes);
  const std::uint64_t end = audioEnd(window, start, fileSize);

  // The first frame, and a free-format stream's frame size with it.
  std::uint64_t offset = start;
  std::optional<MpegFrameHeader> first;
  int freeBytes = 0;
  const std::uint64_t scanEnd = std::min(end, start + limits.leadingScan);
  for (; offset + 4 <= scanEnd && !window.exhausted(); ++offset) {
    offset = window.nextSync(offset, scanEnd);
    if (offset + 4 > scanEnd) break;
    const std::optional<MpegFrameHeader> header = headerAt(window, offset);
    if (!header) continue;
    const int candidate = header->bitrateKbps == 0 ? freeFrameBytes(window, offset, end, *header) : 0;
    if (framesFollow(window, offset, end, std::nullopt, candidate)) {
      first = header;
      freeBytes = candidate;
      break;
    }
  }
  if (!first) return std::nullopt;
  const int firstLength = first->length(freeBytes);
  const double frameSeconds = static_cast<double>(first->samples()) / first->sampleRateHz;

  StreamMeasure measure;
  measure.sampleRateHz = first->sampleRateHz;
  std::uint64_t walkFrom = offset;
  if (const std::optional<InfoFrame> info = infoFrameAt(window, offset, *first, firstLength)) {
    walkFrom = offset + static_cast<std::uint64_t>(firstLength);
    const std::uint64_t present = end - offset;
    const std::uint64_t claimed =
        info->bytes.value_or((info->audioFrames + 1) * static_cast<std::uint64_t>(firstLength));
    const std::uint64_t averageFrame = claimed / (info->audioFrames + 1);
    const std::uint64_t slack = 4 * std::max<std::uint64_t>(averageFrame, static_cast<std::uint64_t>(firstLength));
    const std::uint64_t apart = claimed > present ? claimed - present : present - claimed;
    // A header that counts what is there is followed; one of a cut or joined file is not. Some
    // encoders count the header's own frame too: in short audio, where that one frame shows in
    // the bitrate, the frames are counted, which costs a read or two.
    if (info->audioFrames > 0 && apart <= slack && claimed > static_cast<std::uint64_t>(firstLength) &&
        present > kCountedOutright) {
      measure.seconds = static_cast<double>(info->audioFrames) * frameSeconds;
      measure.kbps =
          8.0 * static_cast<double>(claimed - static_cast<std::uint64_t>(firstLength)) / measure.seconds / 1000;
      // A count no stream can have (more frames than its bytes allow, or fewer) is not followed.
      if (measure.kbps >= kLeastKbps && measure.kbps <= kMostKbps) return measure;
    }
  }

  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  std::uint64_t at = walkFrom;
  while (at + 4 <= end) {
    if (frames == limits.mostFrames) {
      measure.estimated = true;
      break;
    }
    const std::optional<MpegFrameHeader> header = headerAt(window, at);
    if (window.exhausted()) {
      measure.estimated = true;
      break;
    }
    const int length = header && header->sameStream(*first) ? header->length(freeBytes) : 0;
    if (length >= 4 && at + static_cast<std::uint64_t>(length) <= end) {
      ++frames;
      bytes += static_cast<std::uint64_t>(length);
      at += static_cast<std::uint64_t>(length);
      continue;
    }
    std::uint64_t next = window.nextSync(at + 1, end);
    while (next + 4 <= end && !window.exhausted() && !framesFollow(window, next, end, first, freeBytes)) {
      next = window.nextSync(next + 1, end);
    }
    if (window.exhausted()) {
      measure.estimated = true;
      break;
    }
    at = next;
  }
  if (frames == 0) return std::nullopt;
  measure.seconds = static_cast<double>(frames) * frameSeconds;
  measure.kbps = 8.0 * static_cast<double>(bytes) / measure.seconds / 1000;
  // Past the limits the rest of the audio is taken to be like what was counted.
  if (measure.estimated && at > walkFrom) {
    measure.seconds *= static_cast<double>(end - walkFrom) / static_cast<double>(at - walkFrom);
  }
  return measure;
}

}  // namespace mp3tohtml
