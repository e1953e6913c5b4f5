/*
 * Builds MP3-like byte strings in memory and checks the length, bitrate and sample rate that
 * measureStream finds in them. FrameSpec feeds header() and frameLength(), which frame() and
 * frames() join into streams; the tag builders wrap such frames so that a scan reading into a tag
 * would count too many. measured() hands a string to measureStream through a read callback and
 * tallies the bytes given out, which the tests of read limits check. Expected values are worked
 * out from frame counts and frame sizes, so the size arithmetic here must agree with the bytes
 * built.
 */
#include "metadata/stream_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mp3tohtml {
namespace {

// Frames built bit by bit from the MPEG audio header layout, their payload filler.
struct FrameSpec {
  // Any value but 1 and 2 takes the MPEG 2.5 branch in header() and frameLength().
  int version = 1;            // 1, 2, 25
  // header() takes 15 too, to make a header that must be refused, but frameLength() has table
  // entries for 0 to 14 only.
  unsigned bitrateIndex = 9;  // MPEG-1 Layer III: 128 kbit/s
  // Likewise 3 is for header() alone; frameLength() knows rates 0 to 2.
  unsigned rateIndex = 0;     // 44100 Hz for MPEG-1
  bool padded = false;
  // Must be at least 4, or frame() would cut into the header it has just written.
  int freeBytes = 0;  // a free-format frame's size, with bitrateIndex 0
};

std::string header(const FrameSpec& f) {
  const unsigned versionBits = f.version == 1 ? 3 : f.version == 2 ? 2 : 0;
  std::string h(4, '\0');
  h[0] = '\xFF';
  // The top three bits complete the eleven sync bits begun by 0xFF. With MPEG-1 the byte is 0xE0 |
  // 0x18 | 0x02 | 0x01 = 0xFB.
  h[1] = static_cast<char>(0xE0 | (versionBits << 3) | (1u << 1) | 1u);  // Layer III, no CRC
  h[2] = static_cast<char>((f.bitrateIndex << 4) | (f.rateIndex << 2) | (f.padded ? 2u : 0u));
  h[3] = '\x00';  // stereo
  return h;
}

std::size_t frameLength(const FrameSpec& f) {
  static constexpr int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static constexpr int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static constexpr int kRates[] = {44100, 48000, 32000};
  // MPEG-2 halves the MPEG-1 rates and 2.5 quarters them: index 2 with version 25 gives 32000 / 4
  // = 8000 Hz.
  const int rate = kRates[f.rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
  if (f.bitrateIndex == 0) return static_cast<std::size_t>(f.freeBytes + (f.padded ? 1 : 0));
  const int kbps = (f.version == 1 ? kMpeg1 : kMpeg2)[f.bitrateIndex];
  // Integer division drops the fraction, as the format does: 144000 * 128 / 44100 is 417, 32
  // kbit/s gives 104 bytes and 320 gives 1044. MPEG-2 and 2.5 frames hold 576 samples instead of
  // 1152, hence half the factor.
  return static_cast<std::size_t>((f.version == 1 ? 144000 : 72000) * kbps / rate + (f.padded ? 1 : 0));
}

std::string frame(const FrameSpec& f) {
  std::string bytes = header(f);
  // The filler has no 0xFF byte, so no frame sync can begin inside a payload.
  bytes.resize(frameLength(f), '\x55');
  return bytes;
}

std::string frames(const FrameSpec& f, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += frame(f);
  return bytes;
}

std::string bigEndian(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A first frame holding a Xing header that claims `count` frames and `bytes` bytes.
std::string xingFrame(std::uint32_t count, std::uint32_t bytes) {
  std::string f = frame({});
  // The Xing header sits after the 4 header bytes and the 32 bytes of side information of an
  // MPEG-1 stereo frame. Flags 3 say that both the frame count and the byte count follow. Sixteen
  // bytes replace sixteen, so the frame keeps its 417 bytes and the next one still starts where
  // its header says.
  f.replace(4 + 32, 16, "Xing" + bigEndian(3) + bigEndian(count) + bigEndian(bytes));
  return f;
}

// The count here includes the frame that carries the header: 801 stands for 800 frames of audio
// behind it.
std::string vbriFrame(std::uint32_t countWithItself, std::uint32_t bytes) {
  std::string f = frame({});
  // The fields take 4 + 6 + 4 + 4 = 18 bytes, the same number as they replace; the byte count
  // comes before the frame count, unlike in Xing.
  f.replace(36, 18, "VBRI" + std::string(6, '\0') + bigEndian(bytes) + bigEndian(countWithItself));
  return f;
}

std::string id3v1() { return "TAG" + std::string(125, ' '); }

// An APE tag with its header, its one item's value a run of frame headers.
std::string apeTag() {
  const std::string value = frames({}, 3);
  // Only the two low bytes of the value's size are written, enough below 65536; three frames make
  // 1251 bytes.
  std::string item = std::string{static_cast<char>(value.size()), static_cast<char>(value.size() >> 8), 0, 0} +
                     std::string(4, '\0') + "Title" + std::string(1, '\0') + value;
  // The size counts the item and the 32-byte footer but not the header: 1265 + 32 = 1297.
  const std::uint32_t size = static_cast<std::uint32_t>(item.size() + 32);
  const auto le = [](std::uint32_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
  };
  // Bit 31 says that the tag has a header, bit 29 that this block is the header; the footer
  // therefore differs in bit 29 alone.
  const std::string head = "APETAGEX" + le(2000) + le(size) + le(1) + le(0xA0000000u) + std::string(8, '\0');
  const std::string foot = "APETAGEX" + le(2000) + le(size) + le(1) + le(0x80000000u) + std::string(8, '\0');
  return head + item + foot;
}

std::string lyrics3v2() {
  const std::string body = "LYRICSBEGININD00002" + std::string("10") + frames({}, 3);
  char size[7];
  // Six digits and the terminator fill the array. The size covers the body from LYRICSBEGIN on,
  // without the digits and the end mark: 1272 bytes are written as 001272.
  std::snprintf(size, sizeof size, "%06zu", body.size());
  return body + size + "LYRICS200";
}

std::string id3v2WithFooter() {
  const std::string body = frames({}, 2);  // frame-like bytes inside the tag
  const auto syncsafe = [](std::size_t n) {
    return std::string{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                       static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
  };
  return "ID3\x04\x00\x10" + syncsafe(body.size()) + body + "3DI\x04\x00\x10" + syncsafe(body.size());
}

struct Result {
  std::optional<StreamMeasure> measure;
  std::uint64_t bytesRead = 0;
};

Result measured(const std::string& file, const StreamLimits& limits = {}) {
  Result result;
  // Acts like a file read: short at the end, zero at or past it. Bytes read twice count twice, so
  // bytesRead is the cost of reading and not the part of the file covered.
  const ReadBytesAt read = [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
    if (offset >= file.size()) return 0;
    const std::size_t n = std::min<std::size_t>(into.size(), file.size() - offset);
    std::memcpy(into.data(), file.data() + offset, n);
    result.bytesRead += n;
    return n;
  };
  result.measure = measureStream(read, 0, file.size(), limits);
  return result;
}

// An MPEG-1 Layer III frame holds 1152 samples, about 26.12 ms at 44100 Hz, whatever its bitrate.
constexpr double kMpeg1Frame = 1152.0 / 44100;
constexpr FrameSpec k32{.bitrateIndex = 1};
constexpr FrameSpec k320{.bitrateIndex = 14};

struct MeasureCase {
  const char* name;
  // A function, so that each stream is built only when its test runs.
  std::function<std::string()> file;
  double seconds;
  double kbps;
  int sampleRateHz = 44100;
};

void PrintTo(const MeasureCase& c, std::ostream* out) { *out << c.name; }

class StreamMeasureTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(StreamMeasureTest, LengthAndBitrateAreThoseOfTheFramesPresent) {
  const MeasureCase& c = GetParam();
  const std::optional<StreamMeasure> measure = measured(c.file()).measure;
  ASSERT_TRUE(measure.has_value());
  // The tolerance is far below one frame's 26 ms, so a single frame missed or counted in excess
  // fails the test.
  EXPECT_NEAR(measure->seconds, c.seconds, 1e-6);
  EXPECT_NEAR(measure->kbps, c.kbps, 0.01);
  EXPECT_EQ(measure->sampleRateHz, c.sampleRateHz);
  EXPECT_FALSE(measure->estimated);
}

// Bitrates of VBR frames of these two kinds: 104 and 1044 bytes.
constexpr double kMixedKbps = (104.0 + 1044.0) * 8 / (2 * kMpeg1Frame) / 1000;

// A leading frame with a Xing or VBRI header is not counted as audio: the cut file expects 30
// frames, not 31. In the joined files the second header frame lies amid the audio and does count,
// giving 40 + 1 + 40 = 81. Where the Xing header is followed, the length comes from its 798 frames
// but the bitrate from the 800 * 417 bytes present.
INSTANTIATE_TEST_SUITE_P(
    Streams, StreamMeasureTest,
    ::testing::Values(
        MeasureCase{"CbrWithoutHeader", [] { return frames({}, 100); }, 100 * kMpeg1Frame,
                    417 * 8 / kMpeg1Frame / 1000},
        // Read at its first frame as CBR this would last ten times as long and show 32 kbit/s.
        MeasureCase{"VbrWithoutHeader",
                    [] {
                      std::string s = frames(k32, 1);
                      for (int i = 0; i < 50; ++i) s += frame(k320) + frame(k32);
                      // Dropping the last small frame leaves 1 + 100 - 1 = 100 frames, fifty of
                      // each size, which is what kMixedKbps averages.
                      return s.substr(0, s.size() - frame(k32).size());
                    },
                    100 * kMpeg1Frame, kMixedKbps},
        MeasureCase{
            "TrailingTagsHoldingFrameBytes",
            [] { return frames(k32, 50) + frames(k320, 50) + id3v2WithFooter() + apeTag() + lyrics3v2() + id3v1(); },
            100 * kMpeg1Frame, kMixedKbps},
        MeasureCase{"JunkBeforeAndAmidTheFrames",
                    [] {
                      // The lone header has no other header 417 bytes on, so it must not be taken
                      // for the start. The three bytes amid the frames look like a sync but carry
                      // bitrate index 15, which is invalid.
                      return std::string(333, '\0') + header({}) + "junk" + frames(k32, 50) + "\xFF\xFB\xF0" +
                             std::string(500, 'x') + frames(k320, 50);
                    },
                    100 * kMpeg1Frame, kMixedKbps},
        MeasureCase{"OneFrame", [] { return frame({}); }, kMpeg1Frame, 417 * 8 / kMpeg1Frame / 1000},
        MeasureCase{"Mpeg25At8000", [] { return frames({.version = 25, .bitrateIndex = 1, .rateIndex = 2}, 40); },
                    40 * 576.0 / 8000, 8.0, 8000},
        MeasureCase{"FreeFormat", [] { return frames({.bitrateIndex = 0, .freeBytes = 1200}, 60); }, 60 * kMpeg1Frame,
                    1200 * 8 / kMpeg1Frame / 1000},
        // A cut file: the header claims the whole song.
        MeasureCase{"XingOfACutFile", [] { return xingFrame(10000, 10000 * 418) + frames(k320, 30); }, 30 * kMpeg1Frame,
                    1044 * 8 / kMpeg1Frame / 1000},
        // Two files joined: the header claims the first only.
        MeasureCase{"XingOfJoinedFiles",
                    [] { return xingFrame(40, 41 * 417) + frames({}, 40) + xingFrame(40, 41 * 417) + frames({}, 40); },
                    81 * kMpeg1Frame, (81.0 * 417) * 8 / (81 * kMpeg1Frame) / 1000},
        // Short audio is counted, its frames and not the header's count of them.
        MeasureCase{"ShortAudioBehindAMatchingHeader", [] { return vbriFrame(43, 43 * 417) + frames({}, 40); },
                    40 * kMpeg1Frame, 417 * 8 / kMpeg1Frame / 1000},
        // Long audio that the header matches within a few frames: the header is followed.
        MeasureCase{"XingMatchingLongAudio", [] { return xingFrame(798, 801 * 417) + frames({}, 800); },
                    798 * kMpeg1Frame, 800.0 * 417 * 8 / (798 * kMpeg1Frame) / 1000},
        // Its bytes match, but no stream has that many frames in them.
        MeasureCase{"XingClaimingImpossiblyManyFrames",
                    [] { return xingFrame(100000000, 801 * 417) + frames({}, 800); }, 800 * kMpeg1Frame,
                    417 * 8 / kMpeg1Frame / 1000},
        MeasureCase{"VbriMatchingLongAudio", [] { return vbriFrame(801, 801 * 417) + frames({}, 800); },
                    800 * kMpeg1Frame, 417 * 8 / kMpeg1Frame / 1000}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.name); });

TEST(StreamMeasureTest, BytesThatAreNoStreamMeasureNothing) {
  const std::string cases[] = {
      "",
      "Not audio at all, only words.\n",
      id3v1(),
      std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(200, '\0'),
      header({}) + "no frame follows this header",
      // Two headers, but the second does not follow the first.
      frame({}) + "x" + frame({}) + "x",
      // Frames only inside a trailing tag.
      apeTag(),
  };
  // In the case of two headers the second lies at byte 418, one past the 417 where the first frame
  // ends. A single frame does count when the file ends with it, as the OneFrame case shows.
  for (const std::string& file : cases) {
    EXPECT_FALSE(measured(file).measure.has_value()) << file.size() << " bytes";
  }
}

TEST(StreamMeasureTest, PastTheFrameLimitTheRestIsEstimated) {
  const std::string file = frames(k32, 300) + frames(k320, 300);
  const std::optional<StreamMeasure> measure = measured(file, StreamLimits{.mostFrames = 400}).measure;
  ASSERT_TRUE(measure.has_value());
  EXPECT_TRUE(measure->estimated);
  // 400 frames over their 300 * 104 + 100 * 1044 bytes, the whole audio taken to be like them.
  const double counted = 300.0 * 104 + 100.0 * 1044;
  // The 400 frames last 10.45 s and take 135600 of 344400 bytes, so the estimate is 26.54 s,
  // although the 600 frames really last 15.67 s. The small frames come first and pull it up.
  EXPECT_NEAR(measure->seconds, 400 * kMpeg1Frame * static_cast<double>(file.size()) / counted, 1e-6);
  EXPECT_NEAR(measure->kbps, counted * 8 / (400 * kMpeg1Frame) / 1000, 0.01);
}

TEST(StreamMeasureTest, ReadsNoMoreThanItsByteBudget) {
  const std::string file = frames(k320, 2000);  // about 2 MB
  const Result result = measured(file, StreamLimits{.mostBytes = 512 * 1024});
  ASSERT_TRUE(result.measure.has_value());
  EXPECT_TRUE(result.measure->estimated);
  EXPECT_LE(result.bytesRead, 512u * 1024);
  // The frames are all alike, so scaling up from the part read must come close to the true 52.2 s;
  // two frames of slack are about 52 ms.
  EXPECT_NEAR(result.measure->seconds, 2000 * kMpeg1Frame, 2 * kMpeg1Frame);
}

TEST(StreamMeasureTest, ALargeFileWithoutFramesIsGivenUpAfterTheLeadingScan) {
  // Each position looks like a sync, yet a header of 0xFF bytes has bitrate index 15 and is
  // refused, so the scan gets no frame to stop at.
  const std::string file(20u << 20, '\xFF');
  const Result result = measured(file, StreamLimits{.leadingScan = 1u << 20});
  EXPECT_FALSE(result.measure.has_value());
  EXPECT_LE(result.bytesRead, 2u << 20);
}

TEST(StreamMeasureTest, FrameHeadersWithReservedFieldsAreNone) {
  const auto parsed = [](std::string h) {
    return parseFrameHeader(std::span<const std::uint8_t, 4>(reinterpret_cast<const std::uint8_t*>(h.data()), 4));
  };
  // The unchanged header must parse first, so that the refusals below are due to the altered bits.
  EXPECT_TRUE(parsed(header({})).has_value());
  EXPECT_EQ(parsed(header({}))->bitrateKbps, 128);
  std::string reservedVersion = header({});
  // Turns 0xFB into 0xEB, whose version bits 01 are reserved.
  reservedVersion[1] = static_cast<char>((reservedVersion[1] & ~0x18) | 0x08);
  std::string reservedLayer = header({});
  reservedLayer[1] = static_cast<char>(reservedLayer[1] & ~0x06);
  const std::string badBitrate = header({.bitrateIndex = 15});
  const std::string reservedRate = header({.rateIndex = 3});
  // The last string has 0xFF but lacks the three sync bits at the top of its second byte.
  for (const std::string& h : {reservedVersion, reservedLayer, badBitrate, reservedRate, std::string("ID3\x04", 4),
                               std::string("\xFF\x1F\x90\x00", 4)}) {
    EXPECT_FALSE(parsed(h).has_value());
  }
}

}  // namespace
}  // namespace mp3tohtml
