/*
 * Checks what reading an MP3 through TagLib yields: bitrate, sampling rate, duration and tag
 * texts. Most tests write a file into a temporary directory, hand a TaglibAudioReader to a
 * PosixFileSystem and ask the opened directory for the file's facts, so the reader is exercised
 * along the same path as the other file facts. Expected stream figures come from mediainfo run on
 * the same file, from a twin encoded differently, or from frames built by hand. Further tests
 * cover files without a stream, tags without a stream, descriptor use and several threads sharing
 * one reader. The reader is declared before the file system that gets its address, so it outlives
 * it.
 */
#include "platform/taglib/taglib_audio_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/posix_file_system.h"
#include "support/child_process.h"
#include "support/id3v2_fixtures.h"
#include "support/mp3_fixtures.h"
#include "support/taken_descriptors.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

constexpr FactsWanted kAudioOnly{.head = false, .tail = false, .audio = true};
constexpr FactsWanted kEverything{.head = true, .tail = true, .audio = true};

// Selects the option given to the tag writer: "-2" for v2Only, "-1" for v1Only, and no option for
// both.
enum class Tags { v2Only, v1Only, both };

struct StreamCase {
  const char* name;
  std::vector<std::string> lameOptions;
  Tags tags;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

struct MediainfoAudio {
  int bitrate = 0;  // bit/s
  int samplingRate = 0;
};

// The tool's output has the form "128000|44100", split at the bar. Output without a bar throws,
// while a field that is no number becomes 0 through atoi, so callers have to check a figure before
// relying on it.
MediainfoAudio mediainfoOf(const std::string& path) {
  const std::string out = testing::toolOutput({"mediainfo", "--Inform=Audio;%BitRate%|%SamplingRate%", path});
  const std::size_t bar = out.find('|');
  if (bar == std::string::npos) throw std::runtime_error("mediainfo gave " + out);
  return {std::atoi(out.substr(0, bar).c_str()), std::atoi(out.substr(bar + 1).c_str())};
}

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

// The figures mediainfo reads from the same file: the stream's bitrate (for VBR the average over
// the audio frames, without the Xing frame) and its sampling rate.
TEST_P(StreamTest, BitrateAndSamplingRateAsMediainfoReadsThem) {
  const StreamCase& c = GetParam();
  TempDir dir;
  const std::string path = testing::encodeNoise(dir, "song.mp3", c.lameOptions);
  // Null stands for both tags: no form option is then put before the texts.
  const char* form = c.tags == Tags::v2Only ? "-2" : c.tags == Tags::v1Only ? "-1" : nullptr;
  std::vector<std::string> tagOptions{"-t", "Night Train", "-a", "The Rails", "-A", "Stations", "-y", "1999"};
  if (form) tagOptions.insert(tagOptions.begin(), form);
  testing::writeId3Tags(path, tagOptions);
  const MediainfoAudio expected = mediainfoOf(path);
  // A bitrate mediainfo did not give would arrive as 0, and the comparison below would then accept
  // a reader that found 0 or 1 kbit/s.
  ASSERT_GT(expected.bitrate, 0);

  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("song.mp3", kAudioOnly);
  ASSERT_TRUE(facts.audio.has_value());
  const AudioFacts& audio = *facts.audio;
  // The reader gives whole kbit/s, mediainfo bit/s. The margin of 1000 accepts rounding either
  // way: for 190700 both 190 and 191 pass, 189 is 1700 off and fails.
  EXPECT_NEAR(audio.bitrateKbps * 1000, expected.bitrate, 1000);
  EXPECT_EQ(audio.sampleRateHz, expected.samplingRate);
  EXPECT_EQ(audio.durationSeconds, 2);
  EXPECT_TRUE(audio.hasTextTag);
  EXPECT_EQ(audio.title, "Night Train");
  EXPECT_EQ(audio.artist, "The Rails");
  EXPECT_EQ(audio.album, "Stations");
  EXPECT_EQ(audio.year, "1999");
}

const std::vector<std::string> kCbr128{"-b", "128"};
const std::vector<std::string> kVbrV2{"-V2"};
const std::vector<std::string> kMpeg2At22050{"--resample", "22.05"};

INSTANTIATE_TEST_SUITE_P(LameFixtures, StreamTest,
                         ::testing::Values(StreamCase{"Cbr128V2Only", kCbr128, Tags::v2Only},
                                           StreamCase{"Cbr128V1Only", kCbr128, Tags::v1Only},
                                           StreamCase{"Cbr128Both", kCbr128, Tags::both},
                                           StreamCase{"VbrV2V2Only", kVbrV2, Tags::v2Only},
                                           StreamCase{"VbrV2V1Only", kVbrV2, Tags::v1Only},
                                           StreamCase{"VbrV2Both", kVbrV2, Tags::both},
                                           StreamCase{"Mpeg2At22050V2Only", kMpeg2At22050, Tags::v2Only},
                                           StreamCase{"Mpeg2At22050V1Only", kMpeg2At22050, Tags::v1Only},
                                           StreamCase{"Mpeg2At22050Both", kMpeg2At22050, Tags::both}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Writes the size as four bytes of seven bits each, highest first, leaving the top bit of each
// byte clear as ID3v2 sizes require. 200 becomes 0, 0, 1, 72, since 200 = 1 * 128 + 72. Only 28
// bits fit; higher ones are dropped.
void appendSyncsafe(std::string& out, std::size_t size) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<char>((size >> shift) & 0x7F));  // 0xxxxxxx
}

// An ID3v2.4 tag of UTF-8 text frames (encoding byte 3).
std::string id3v24Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, text] : frames) {
    body += id;
    // The frame's size counts the encoding byte as well as the text, in bytes and not characters:
    // "Trío" is 5 bytes of UTF-8, so 6 is written.
    appendSyncsafe(body, text.size() + 1);
    // The explicit length is needed because the literal starts with a NUL, at which a plain
    // conversion to a string would stop and add nothing.
    body += std::string("\0\0\3", 3);  // flags, encoding
    body += text;
  }
  // Version 4, revision 0, no flags. The length is given so that the two NULs at the end are kept.
  std::string tag = std::string("ID3\4\0\0", 6);
  // The size in the header covers the frames only, not the ten bytes of the header itself.
  appendSyncsafe(tag, body.size());
  return tag + body;
}

TEST(TaglibAudioReaderTest, Id3v2TextsComeAsUtf8WithOnlyTheBlanksAtTheEndsTrimmed) {
  TempDir dir;
  const std::string stream = testing::readFile(testing::encodeNoise(dir, "plain.mp3", kCbr128));
  // Quotes, markup, a line break and letters outside Latin-1 have to come through unchanged: the
  // reader hands out the text as it is and does no escaping for a page.
  const std::string title = "Say \"hi\" </TD> ');alert(1);// \nПривет 日本";
  // The blanks to be trimmed are added around the title here, while the blank and line break
  // inside it must stay. The COMM frame has an empty text, and no album or year frame is written,
  // so those two fields are expected empty.
  dir.write("song.mp3", id3v24Tag({{"TIT2", "  " + title + " \n"}, {"TPE1", "Trío"}, {"COMM", ""}}) + stream);
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("song.mp3", kAudioOnly);
  ASSERT_TRUE(facts.audio.has_value());
  EXPECT_EQ(facts.audio->title, title);
  EXPECT_EQ(facts.audio->artist, "Trío");
  EXPECT_EQ(facts.audio->album, "");
  EXPECT_EQ(facts.audio->year, "");
  EXPECT_TRUE(facts.audio->hasTextTag);
  EXPECT_EQ(facts.audio->bitrateKbps, 128);
}

TEST(TaglibAudioReaderTest, AStreamWithoutTagsHasNoTextTag) {
  TempDir dir;
  testing::encodeNoise(dir, "song.mp3", kCbr128);
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("song.mp3", kAudioOnly);
  // Stream facts alone are enough for the audio facts to be present; a missing tag shows only in
  // hasTextTag.
  ASSERT_TRUE(facts.audio.has_value());
  EXPECT_FALSE(facts.audio->hasTextTag);
}

// MPEG-1 Layer III frames of 417 bytes at 128 kbit/s and 44.1 kHz: ten last a quarter of a
// second, one 26 ms.
TEST(TaglibAudioReaderTest, AClipShorterThanHalfASecondLastsOneSecond) {
  // Ten frames last about 0.26 s and would round to 0 seconds, yet 1 is expected. The single frame
  // also covers a stream in which no second header follows the first.
  for (const int count : {10, 1}) {
    // The length keeps the header's last byte, a NUL that would otherwise end the string.
    std::string frame("\xFF\xFB\x90\x00", 4);
    frame.resize(417, '\0');
    std::string clip;
    for (int i = 0; i < count; ++i) clip += frame;
    TempDir dir;
    dir.write("clip.mp3", clip);
    const TaglibAudioReader reader;
    PosixFileSystem files(&reader);
    const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("clip.mp3", kAudioOnly);
    ASSERT_TRUE(facts.audio.has_value()) << count << " frames";
    EXPECT_EQ(facts.audio->bitrateKbps, 128) << count << " frames";
    EXPECT_EQ(facts.audio->durationSeconds, 1) << count << " frames";
  }
}

struct HeaderlessCase {
  const char* name;
  std::vector<std::string> lameOptions;
};

void PrintTo(const HeaderlessCase& c, std::ostream* out) { *out << c.name; }

class HeaderlessStreamTest : public ::testing::TestWithParam<HeaderlessCase> {};

// lame -t leaves the Xing header out: the stream is the same, and so must its facts be, which
// StreamTest holds to mediainfo's reading of the twin that has the header (mediainfo shows ABR's
// target bitrate, not its average).
TEST_P(HeaderlessStreamTest, ReadsAsItsTwinWithAXingHeader) {
  TempDir dir;
  // A copy, so that "-t" goes to one twin only and the other is encoded with the case's own
  // options.
  std::vector<std::string> without = GetParam().lameOptions;
  without.push_back("-t");
  testing::encodeNoise(dir, "with.mp3", GetParam().lameOptions);
  testing::encodeNoise(dir, "without.mp3", without);
  const MediainfoAudio expected = mediainfoOf(dir.path() + "/with.mp3");
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  std::unique_ptr<Directory> directory = files.openDirectory(dir.path()).directory;
  const FileFacts with = directory->readFacts("with.mp3", kAudioOnly);
  const FileFacts headerless = directory->readFacts("without.mp3", kAudioOnly);
  ASSERT_TRUE(with.audio.has_value());
  ASSERT_TRUE(headerless.audio.has_value());
  // The two averages are reached by different ways, so they may differ by 1 kbit/s; the durations
  // must agree exactly.
  EXPECT_NEAR(headerless.audio->bitrateKbps, with.audio->bitrateKbps, 1);
  EXPECT_EQ(headerless.audio->durationSeconds, 2);
  EXPECT_EQ(with.audio->durationSeconds, 2);
  EXPECT_EQ(headerless.audio->sampleRateHz, expected.samplingRate);
}

INSTANTIATE_TEST_SUITE_P(LameFixtures, HeaderlessStreamTest,
                         ::testing::Values(HeaderlessCase{"Vbr", {"-V2"}}, HeaderlessCase{"Abr", {"--abr", "100"}},
                                           HeaderlessCase{"Mpeg2Vbr", {"-V6", "--resample", "22.05"}},
                                           HeaderlessCase{"Mpeg25Vbr", {"-V6", "--resample", "8"}}),
                         [](const ::testing::TestParamInfo<HeaderlessCase>& info) {
                           return std::string(info.param.name);
                         });

struct NoStreamCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const NoStreamCase& c, std::ostream* out) { *out << c.name; }

// Bytes that never repeat a frame header: no MPEG stream to be found in them.
std::string garbage(std::size_t n) {
  // A linear congruential generator with a fixed seed, so each run gets the same bytes. The
  // unsigned arithmetic wraps at 32 bits by definition. The top byte of the state is taken, as the
  // low bits of such a generator repeat after short periods. The first state is 1025555898, which
  // gives the byte 0x3D.
  std::string bytes(n, '\0');
  std::uint32_t state = 7;
  for (char& byte : bytes) {
    state = state * 1664525U + 1013904223U;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

class NoStreamTest : public ::testing::TestWithParam<NoStreamCase> {};

// What TagLib cannot read as MPEG gives no audio facts; the four header bytes and the ID3v1 tail
// are read as before, so the classic reading takes over.
TEST_P(NoStreamTest, GivesNoAudioFactsAndKeepsTheClassicBytes) {
  const NoStreamCase& c = GetParam();
  TempDir dir;
  dir.write("x.mp3", c.bytes);
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("x.mp3", kEverything);
  EXPECT_EQ(facts.length, c.bytes.size());
  EXPECT_EQ(facts.audio, std::nullopt);
  EXPECT_TRUE(facts.opened);
  // As many header bytes as there are, up to four: 0 for the empty file, 3 for "ID3", 4 for the
  // longer ones.
  EXPECT_EQ(facts.headCount, std::min<std::size_t>(4, c.bytes.size()));
  // The tail is all or nothing: a file shorter than an ID3v1 tag gives no bytes rather than a
  // part.
  EXPECT_EQ(facts.tailCount, c.bytes.size() >= 128 ? 128U : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NoStreamTest,
    ::testing::Values(NoStreamCase{"Empty", ""}, NoStreamCase{"ThreeBytes", "ID3"},
                      NoStreamCase{"Garbage", garbage(200'000)},
                      NoStreamCase{"Wave", std::string(64, '\0') + "RIFF....WAVEfmt " + std::string(4000, '\0')}),
    [](const ::testing::TestParamInfo<NoStreamCase>& info) { return std::string(info.param.name); });

struct TagOnlyCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const TagOnlyCase& c, std::ostream* out) { *out << c.name; }

class TagOnlyTest : public ::testing::TestWithParam<TagOnlyCase> {};

const std::string kDonovanV2 = testing::id3Tag(3, 0,
                                               testing::id3Frame(3, "TIT2", testing::latin1Text("Sunshine Superman")) +
                                                   testing::id3Frame(3, "TPE1", testing::latin1Text("Donovan")) +
                                                   testing::id3Frame(3, "TYER", testing::latin1Text("1966")));
// An ID3v1 tag of exactly 128 bytes: "TAG", then title, artist and album of 30 each, 4 for the
// year, 30 for the comment and 1 for the genre. "Other Title" has 11 characters, hence 19 NULs.
// Only the title differs from the ID3v2 tag's, so it tells which of the two was preferred.
const std::string kOtherV1 = "TAG" + std::string("Other Title").append(19, '\0') +
                             std::string("Donovan").append(23, '\0') + std::string(30, '\0') + "1966" +
                             std::string(30, '\0') + '\xFF';

// A tag stays whatever the stream: the ID3v2 fields before the ID3v1 ones, no stream facts.
TEST_P(TagOnlyTest, KeepsTheTagsFieldsWithoutStreamFacts) {
  TempDir dir;
  dir.write("x.mp3", GetParam().bytes);
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("x.mp3", kAudioOnly);
  ASSERT_TRUE(facts.audio.has_value());
  EXPECT_EQ(facts.audio->title, "Sunshine Superman");
  EXPECT_EQ(facts.audio->artist, "Donovan");
  EXPECT_EQ(facts.audio->year, "1966");
  EXPECT_TRUE(facts.audio->hasTextTag);
  // Without a stream the bitrate and sampling rate stay 0, while the duration has no value at all.
  EXPECT_EQ(facts.audio->bitrateKbps, 0);
  EXPECT_EQ(facts.audio->sampleRateHz, 0);
  EXPECT_EQ(facts.audio->durationSeconds, std::nullopt);
}

// The first three cases hold the ID3v2 tag, two of them with a contradicting ID3v1 title at the
// end. The last has only an ID3v1 tag with the expected title, padded from 17 to 30 characters,
// which shows that the older tag is used when it stands alone.
INSTANTIATE_TEST_SUITE_P(
    Files, TagOnlyTest,
    ::testing::Values(TagOnlyCase{"Id3v2Alone", kDonovanV2}, TagOnlyCase{"Id3v2AndId3v1", kDonovanV2 + kOtherV1},
                      TagOnlyCase{"Id3v2BeforeGarbage", kDonovanV2 + garbage(5000) + kOtherV1},
                      TagOnlyCase{"Id3v1AfterGarbage",
                                  garbage(5000) + "TAG" + std::string("Sunshine Superman").append(13, '\0') +
                                      std::string("Donovan").append(23, '\0') + std::string(30, '\0') + "1966" +
                                      std::string(30, '\0') + '\xFF'}),
    [](const ::testing::TestParamInfo<TagOnlyCase>& info) { return std::string(info.param.name); });

// The lowest descriptor number free: the same before and after means no descriptor was left open.
int lowestFreeDescriptor() {
  // dup returns the lowest free number, and the copy is closed at once so that the probe itself
  // takes none.
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

TEST(TaglibAudioReaderTest, LeavesTheCallersDescriptorOpenAndLeaksNone) {
  TempDir dir;
  const std::string path = testing::encodeNoise(dir, "song.mp3", kCbr128);
  // Taken after the encoding and before the open, so the comparison at the end covers just the
  // open, the reads and the close.
  const int before = lowestFreeDescriptor();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const TaglibAudioReader reader;
  // Repeated on one descriptor, so a read must not depend on the file offset the one before left
  // behind.
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(reader.read(fd).has_value()) << "round " << round;
  char first = 0;
  // Succeeds only if the reader left the descriptor open; the close below would likewise fail if
  // it had been closed already.
  EXPECT_EQ(::pread(fd, &first, 1, 0), 1);
  EXPECT_EQ(::close(fd), 0);
  EXPECT_EQ(lowestFreeDescriptor(), before);
}

// The threaded facts source reads streams on many threads with one reader.
TEST(TaglibAudioReaderTest, ReadsFromSeveralThreadsAtOnce) {
  TempDir dir;
  const std::vector<std::vector<std::string>> encodings = {kCbr128, kVbrV2, kMpeg2At22050};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < encodings.size(); ++i) {
    names.push_back("song" + std::to_string(i) + ".mp3");
    // Each file's title is its own name, so facts mixed up between threads show as a wrong title.
    testing::writeId3Tags(testing::encodeNoise(dir, names.back(), encodings[i]), {"-2", "-t", names.back()});
  }
  const TaglibAudioReader reader;
  PosixFileSystem files(&reader);
  const DirectoryOpening opened = files.openDirectory(dir.path());  // one directory, as the page reads it
  std::vector<AudioFacts> expected;
  // Read one after another before any thread starts, as the figures the threads are held to.
  for (const std::string& name : names) expected.push_back(*opened.directory->readFacts(name, kAudioOnly).audio);
  constexpr int kThreads = 8;
  // One counter for each thread, so the threads share no element and need no lock.
  std::vector<int> wrong(kThreads, 0);
  {
    // A jthread joins when destroyed, so the end of this block waits for all the reads before the
    // counters are compared.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < 30; ++round) {
          // The threads start at different files and move on each round: thread 0 reads songs 0,
          // 1, 2, thread 1 reads 1, 2, 0. Different files are thus read at the same time, and each
          // thread reads each file ten times in 30 rounds.
          const std::size_t i = static_cast<std::size_t>(t + round) % names.size();
          const std::optional<AudioFacts> audio = opened.directory->readFacts(names[i], kAudioOnly).audio;
          if (!audio || audio->bitrateKbps != expected[i].bitrateKbps || audio->title != expected[i].title ||
              audio->sampleRateHz != expected[i].sampleRateHz) {
            ++wrong[static_cast<std::size_t>(t)];
          }
        }
      });
    }
  }
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// One descriptor left: the file opens, and TagLib reads through that very descriptor, so the
// stream is read with no descriptor to spare.
TEST(TaglibAudioReaderTest, NeedsNoDescriptorBesidesTheFilesOwn) {
  TempDir dir;
  testing::encodeNoise(dir, "song.mp3", kCbr128);
  enum : int { kStopped = 20, kNoStream, kNoLimit, kNotOpened };  // past the sanitizers' own codes
  // Run in a child process, so the lowered limit and the taken descriptors do not touch the other
  // tests. The lambda's result comes back as the status.
  const std::optional<int> status = testing::inChild(
      [&]() -> int {
        if (!testing::limitDescriptors(64)) return kNoLimit;
        const TaglibAudioReader reader;
        PosixFileSystem files(&reader);
        const DirectoryOpening opened = files.openDirectory(dir.path());
        if (!opened.directory) return kNotOpened;
        // Each call once while descriptors are to spare: the sanitizers check an object's type
        // the first time only, through a pipe.
        if (!opened.directory->readFacts("song.mp3", kAudioOnly).audio) return kNoStream;
        // The same preparation for the failure path: ReadingStopped is thrown, caught and used
        // once now, so that meeting it below needs no further descriptor.
        try {
          throw ReadingStopped("");
        } catch (const ReadingStopped& stopped) {
          (void)stopped.what();
        }
        // Leaves one descriptor free. It comes after the directory is opened and the calls above
        // are made, since those need descriptors of their own, and it stays in force until the
        // lambda returns.
        const testing::TakenDescriptors taken(1);
        try {
          return opened.directory->readFacts("song.mp3", kAudioOnly).audio ? 0 : kNoStream;
        } catch (const ReadingStopped&) {
          // Kept apart from kNoStream: running out of descriptors must not pass for a file without
          // audio.
          return kStopped;
        }
      },
      std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << "20: the reading stopped for want of a descriptor, 21: read as a file without a stream";
}

TEST(TaglibAudioReaderTest, WithoutAReaderNoAudioIsRead) {
  TempDir dir;
  testing::encodeNoise(dir, "song.mp3", kCbr128);
  PosixFileSystem files;
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("song.mp3", kAudioOnly);
  // The length shows that the file was found and measured, so the missing audio comes from the
  // missing reader and not from a failed read.
  EXPECT_TRUE(facts.length.has_value());
  EXPECT_EQ(facts.audio, std::nullopt);
}

}  // namespace
}  // namespace mp3tohtml
