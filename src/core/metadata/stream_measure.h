#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace mp3tohtml {

// One MPEG audio frame header, read the standard way: sync, version, layer, bitrate and sampling
// rate indices none of them reserved.
struct MpegFrameHeader {
  int version = 1;       // 1, 2, or 25 for MPEG 2.5
  int layer = 3;         // 1, 2 or 3
  int bitrateKbps = 0;   // 0: free format, the frame's size known only from the stream
  int sampleRateHz = 0;  // never 0
  bool padded = false;
  bool mono = false;
  int samples() const;
  // The frame's bytes; a free-format frame's from its size without padding, measured elsewhere.
  int length(int freeBytes = 0) const;
  // Frames of one stream: a header of another version, layer or rate, or that turns free format
  // on or off, is not the next frame but a byte of something else.
  bool sameStream(const MpegFrameHeader& other) const;
};

std::optional<MpegFrameHeader> parseFrameHeader(std::span<const std::uint8_t, 4> bytes);

// The bitrate of a file's first four bytes when they are a frame header; none for free format.
std::optional<int> frameHeaderKbps(std::span<const std::uint8_t, 4> bytes);

// Up to into.size() bytes of a file from offset on; fewer at its end or on an error.
using ReadBytesAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// What measuring one stream may cost, in counts and bytes only, so that a page never depends on
// the machine's speed.
struct StreamLimits {
  std::uint64_t mostFrames = std::uint64_t{1} << 20;  // counted one by one; past them the rest is estimated
  std::uint64_t mostBytes = std::uint64_t{1} << 30;   // read while counting
  std::uint64_t leadingScan = 8u << 20;               // looked through for the first frame
};

// The length and average bitrate of an MP3's audio, from its frames as they are.
struct StreamMeasure {
  int sampleRateHz = 0;
  double seconds = 0;
  double kbps = 0;
  bool estimated = false;  // the frames were more than the limits let be counted
};

// The audio of a file of fileSize bytes whose stream starts at `start` (after its leading ID3v2
// tag) and ends before its trailing ID3v1, APE, Lyrics3 and ID3v2 tags. The first frame is the
// first header that two more valid headers of its stream follow. A Xing, Info or VBRI header in
// it is followed when what it counts matches the audio present within a few frames; otherwise,
// and without one, the frames are counted, resyncing past bytes that are no frame only where
// three consecutive headers agree. Nothing when no frame is found.
std::optional<StreamMeasure> measureStream(const ReadBytesAt& read, std::uint64_t start, std::uint64_t fileSize,
                                           const StreamLimits& limits = {});

}  // namespace mp3tohtml
