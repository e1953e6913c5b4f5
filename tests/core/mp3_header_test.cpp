/*
 * Checks how the first four bytes of an MP3 file become a bitrate and a frequency. Some tests hand
 * byte arrays to decodeMp3Header and compare the result with reference tables and small bit
 * readers kept here, so the expected values do not come from the decoder. HeaderReadings is fed
 * several results in turn, to show which values a later one replaces. The file tests write or
 * encode real files in a temporary directory and read them through PosixFileSystem, where an empty
 * result means that no header was read.
 */
#include "metadata/mp3_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/posix/posix_file_system.h"
#include "support/mp3_fixtures.h"
#include "support/path_readers.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

using Header = std::array<std::uint8_t, 4>;

// The MPEG-1 tables as the standard prints them, indexed with bit 7 of a byte most significant.
constexpr std::array<int, 16> kStandardMpeg1Layer3Kbps = {0,   32,  40,  48,  56,  64,  80,  96,
                                                          112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int, 4> kStandardMpeg1Hz = {44100, 48000, 32000, 0};  // 3 is reserved
// MPEG-2 Layer III, to show what the fixtures really are.
constexpr std::array<int, 16> kStandardMpeg2Layer3Kbps = {0,  8,  16, 24,  32,  40,  48,  56,
                                                          64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::array<int, 4> kStandardMpeg2Hz = {22050, 24000, 16000, 0};

// The bitrate index is 0 to 15 and the frequency index 0 to 3, so neither can run past the tables
// above. For 0x94 (1001 0100) the shift by 4 gives 9, which is 128 kbit/s, and the shift by 2
// gives 100101, whose low two bits are 1, which is 48000 Hz.
unsigned standardBitrateIndex(const Header& h) { return h[2] >> 4; }           // 1111xxxx
unsigned standardFrequencyIndex(const Header& h) { return (h[2] >> 2) & 3U; }  // xxxx11xx
unsigned standardVersionBits(const Header& h) { return (h[1] >> 3) & 3U; }     // xxx11xxx: 3 MPEG-1, 2 MPEG-2
unsigned standardLayerBits(const Header& h) { return (h[1] >> 1) & 3U; }       // xxxxx11x: 1 Layer III

// Fewer than four bytes leave the rest of the array at zero. The bytes are stored unsigned, so a
// byte of 0xFF compares equal to 0xFF even where char is signed.
Header headerOf(const std::string& bytes) {
  Header h{};
  for (std::size_t i = 0; i < h.size() && i < bytes.size(); ++i) h[i] = static_cast<std::uint8_t>(bytes[i]);
  return h;
}

struct DecodeCase {
  const char* name;
  Header bytes;
  int bitrate;
  // Empty is what the decoder gives for the reserved frequency code 3.
  std::optional<int> frequency;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails;
// without it the parameter would be shown as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesTheThirdByteBitReversed) {
  const Mp3Header header = decodeMp3Header(GetParam().bytes);
  EXPECT_EQ(header.bitrateKbps, GetParam().bitrate);
  EXPECT_EQ(header.frequencyHz, GetParam().frequency);
}

// The expected numbers can be traced from the third byte: 0xE8 is 1110 1000, so bitrate index 14
// gives 320 and frequency index 2 gives 32000. Bitrate index 15, as in 0xF0, gives 0.
INSTANTIATE_TEST_SUITE_P(Headers, DecodeTest,
                         ::testing::Values(
                             // "ID3": both numbers come from the character "3" (0x33).
                             DecodeCase{"Id3v2TagAtStart", {'I', 'D', '3', 0x04}, 48, 44100},
                             DecodeCase{"Mpeg1Layer3At128k44k", {0xFF, 0xFB, 0x90, 0x64}, 128, 44100},
                             // MPEG-2 Layer III still gets the MPEG-1 tables.
                             DecodeCase{"Mpeg2HeaderGetsMpeg1Tables", {0xFF, 0xF3, 0x90, 0xC4}, 128, 44100},
                             DecodeCase{"AllZeros", {0x00, 0x00, 0x00, 0x00}, 0, 44100},
                             DecodeCase{"BadBitrateIndex", {0xFF, 0xFB, 0xF0, 0x00}, 0, 44100},
                             DecodeCase{"Frequency48k", {0xFF, 0xFB, 0x94, 0x00}, 128, 48000},
                             DecodeCase{"Frequency32kAt320k", {0xFF, 0xFB, 0xE8, 0x00}, 320, 32000},
                             // Only byte 3 counts: sync, version and layer bits are not looked at.
                             DecodeCase{"NoSyncAtAll", {0x00, 0x00, 0x10, 0xFF}, 32, 44100}),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The loop covers all 256 values of the third byte, while the other bytes stay those of an MPEG-1
// Layer III header.
TEST(Mp3HeaderTest, AgreesWithTheStandardMpeg1TablesForEveryThirdByte) {
  for (int third = 0; third < 256; ++third) {
    SCOPED_TRACE("third byte " + std::to_string(third));
    const Header bytes{0xFF, 0xFB, static_cast<std::uint8_t>(third), 0x00};
    const Mp3Header header = decodeMp3Header(bytes);
    EXPECT_EQ(header.bitrateKbps, kStandardMpeg1Layer3Kbps[standardBitrateIndex(bytes)]);
    const int hz = kStandardMpeg1Hz[standardFrequencyIndex(bytes)];
    // The table marks the reserved code with 0, but the decoder reports it as an empty optional,
    // so the 0 has to be translated before comparing.
    EXPECT_EQ(header.frequencyHz, hz == 0 ? std::nullopt : std::optional<int>(hz));
  }
}

TEST(Mp3HeaderTest, FrequencyCodeThreeKeepsTheEarlierValueButSetsTheBitrate) {
  HeaderReadings header;
  header.take(decodeMp3Header({0xFF, 0xFB, 0x9C, 0x00}));  // xxxx11xx: reserved frequency
  EXPECT_EQ(header.frequencyHz, std::nullopt);
  EXPECT_EQ(header.bitrateKbps, 128);

  header.take(decodeMp3Header({0xFF, 0xFB, 0x94, 0x00}));
  // 0x5C is 0101 1100: bitrate index 5 replaces 128 with 64, while frequency code 3 brings no
  // value and leaves the 48000 from the line before.
  header.take(decodeMp3Header({0xFF, 0xFB, 0x5C, 0x00}));
  EXPECT_EQ(header.frequencyHz, 48000);
  EXPECT_EQ(header.bitrateKbps, 64);
}

// Readings left by more files, taken at once, are what reading those files one by one leaves.
TEST(Mp3HeaderTest, LaterReadingsTakeOnlyWhatTheyHold) {
  HeaderReadings earlier;
  earlier.take(decodeMp3Header({0xFF, 0xFB, 0xA4, 0x00}));  // 160, 48000
  HeaderReadings later;
  later.take(decodeMp3Header({0xFF, 0xFB, 0x9C, 0x00}));  // 128, reserved frequency
  // Here take() gets collected readings, not a single header. The later 128 replaces 160, but the
  // empty frequency must not erase 48000.
  earlier.take(later);
  EXPECT_EQ(earlier.bitrateKbps, 128);
  EXPECT_EQ(earlier.frequencyHz, 48000);

  earlier.take(HeaderReadings{});  // a run that decoded nothing
  EXPECT_EQ(earlier.bitrateKbps, 128);
  EXPECT_EQ(earlier.frequencyHz, 48000);
}

struct FileCase {
  const char* name;
  std::string bytes;
  int bitrate;
  int frequency;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ReadHeaderFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadHeaderFileTest, ReadsTheFirstFourBytes) {
  TempDir dir;
  const std::string path = dir.write("file.mp3", GetParam().bytes);
  PosixFileSystem files;
  const std::optional<Mp3Header> header = testing::readMp3Header(files, path);
  // Stops when nothing was read, because the lines below dereference the optional.
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bitrateKbps, GetParam().bitrate);
  EXPECT_EQ(header->frequencyHz, GetParam().frequency);
}

// The tag's literal holds zero bytes, so its length of 10 is given; without it the string would
// end after 0x04. In TwoBytes the missing third byte counts as 0x00, so both indexes are 0, hence
// 0 and 44100.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadHeaderFileTest,
    ::testing::Values(
        FileCase{"FullHeaderThenAudio", std::string("\xFF\xFB\x90\x64") + std::string(400, '\x55'), 128, 44100},
        FileCase{"Id3v2Tag", std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0'), 48, 44100},
        // Missing bytes decode as zero bits; the buffer starts as zeros on every call.
        FileCase{"Empty", "", 0, 44100}, FileCase{"TwoBytes", "\xFF\xFB", 0, 44100},
        FileCase{"ThreeBytes", "\xFF\xFB\x90", 128, 44100}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Opening a FIFO for reading normally waits for a writer, so a reader that did not refuse it could
// hang this test. /dev/zero can be read, and its zero bytes would decode as 0 and 44100, so an
// empty result shows that it was refused and not decoded.
TEST(Mp3HeaderTest, AFileThatCannotBeReadChangesNothing) {
  TempDir dir;
  dir.mkdir("folder");
  // Without the FIFO this path would be just another missing file, so failing to create it ends
  // the test.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const std::vector<std::string> paths = {dir.file("missing.mp3"), dir.file("folder"), dir.file("fifo"), "/dev/zero"};
  PosixFileSystem files;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(testing::readMp3Header(files, path), std::nullopt);
  }
}

struct LameCase {
  const char* name;
  std::vector<std::string> options;
  unsigned versionBits;  // what the encoder wrote, read the standard way
  int ownKbps;
  int ownHz;
  int bitrate;  // what the decoder makes of it
  int frequency;
};

void PrintTo(const LameCase& c, std::ostream* os) { *os << c.name; }

class LameFixtureTest : public ::testing::TestWithParam<LameCase> {};

TEST_P(LameFixtureTest, DecodesAnEncodedFileWithTheMpeg1Tables) {
  const LameCase& c = GetParam();
  TempDir dir;
  const std::string path = testing::encodeSilence(dir, "silence.mp3", c.options);
  const Header first = headerOf(testing::readFile(path).substr(0, 4));
  // A frame header at byte 0 (the encoder wrote no ID3v2 tag): sync, Layer III, the expected version.
  ASSERT_EQ(first[0], 0xFF);
  // The sync is eleven set bits: the whole first byte and the top three bits of the second.
  ASSERT_EQ(first[1] & 0xE0, 0xE0);
  ASSERT_EQ(standardLayerBits(first), 1U);
  ASSERT_EQ(standardVersionBits(first), c.versionBits);
  // Version bits 3 pick the MPEG-1 tables, and any other value picks the MPEG-2 ones. At 64 kbit/s
  // and 22.05 kHz the indexes are 8 and 0: MPEG-2 reads them as 64 and 22050, MPEG-1 as 112 and
  // 44100.
  const auto& ownKbps = c.versionBits == 3 ? kStandardMpeg1Layer3Kbps : kStandardMpeg2Layer3Kbps;
  const auto& ownHz = c.versionBits == 3 ? kStandardMpeg1Hz : kStandardMpeg2Hz;
  // These check the fixture, not the decoder: if the encoder chose other settings, the
  // expectations below would mean nothing.
  ASSERT_EQ(ownKbps[standardBitrateIndex(first)], c.ownKbps);
  ASSERT_EQ(ownHz[standardFrequencyIndex(first)], c.ownHz);

  PosixFileSystem files;
  const std::optional<Mp3Header> header = testing::readMp3Header(files, path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bitrateKbps, c.bitrate);
  EXPECT_EQ(header->frequencyHz, c.frequency);
  // The same as reading the standard MPEG-1 tables with the normal bit order.
  EXPECT_EQ(header->bitrateKbps, kStandardMpeg1Layer3Kbps[standardBitrateIndex(first)]);
  EXPECT_EQ(header->frequencyHz, kStandardMpeg1Hz[standardFrequencyIndex(first)]);
}

INSTANTIATE_TEST_SUITE_P(
    Encoded, LameFixtureTest,
    ::testing::Values(LameCase{"Cbr128At44k", {"-b", "128"}, 3, 128, 44100, 128, 44100},
                      LameCase{"Cbr128At44kWithoutInfoFrame", {"-t", "-b", "128"}, 3, 128, 44100, 128, 44100},
                      LameCase{"Cbr320At48k", {"-b", "320", "--resample", "48"}, 3, 320, 48000, 320, 48000},
                      LameCase{"Cbr32At32k", {"-b", "32", "--resample", "32"}, 3, 32, 32000, 32, 32000},
                      // MPEG-2: 64 kbit/s at 22.05 kHz has the indexes of 112 kbit/s at 44.1 kHz.
                      LameCase{"Mpeg2Cbr64At22k", {"-b", "64", "--resample", "22.05"}, 2, 64, 22050, 112, 44100}),
    [](const ::testing::TestParamInfo<LameCase>& info) { return std::string(info.param.name); });

TEST(Mp3HeaderTest, AnEncodedFileWithAnId3v2TagDecodesTheTagBytes) {
  TempDir dir;
  const std::string path = testing::encodeSilence(dir, "tagged.mp3", {"-b", "128", "--id3v2-only", "--tt", "Song"});
  // Makes sure that the tag really stands first, so that the third byte is the character "3" and
  // not part of an audio frame.
  ASSERT_EQ(testing::readFile(path).substr(0, 3), "ID3");
  PosixFileSystem files;
  const std::optional<Mp3Header> header = testing::readMp3Header(files, path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bitrateKbps, 48);
  EXPECT_EQ(header->frequencyHz, 44100);
}

}  // namespace
}  // namespace mp3tohtml
