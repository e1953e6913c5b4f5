// The Release command line under an address-space limit (RLIMIT_AS counts the libraries' and the
// threads' stacks' mappings too), on a directory of hostile tags: tags of two million and of half
// a million tiny frames (28 MB and 7 MB), every seed of the fuzz targets that read tags, a song behind a 12 MiB cover
// picture and plain songs, with the stream read for the pop-ups and the playlist. Under 512 MB the page and the
// playlist are written whole; under any lower limit the run writes those same bytes or fails with "Unexpected Error",
// leaving the old page and playlist as they were, and never dies of a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "faults/watched_run.h"
#include "support/id3v2_fixtures.h"
#include "support/mp3_fixtures.h"
#include "support/release_cli.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kMegabyte = 1'000'000;
constexpr const char* kOldPage = "<HTML>the page of an earlier run</HTML>\r\n";
constexpr const char* kOldPlaylist = "#EXTM3U\n# the playlist of an earlier run\n";

// Five frames of MPEG-1 Layer III at 128 kbit/s, 44.1 kHz.
std::string mpegFrames() {
  std::string frame("\xFF\xFB\x90\x00", 4);
  frame.resize(417, '\0');
  std::string out;
  for (int i = 0; i < 5; ++i) out += frame;
  return out;
}

void makeDirectory(const TempDir& dir) {
  const std::string tinyFrame = id3Frame(4, "TXXX", utf8Text(std::string("a\0b", 3)));
  std::string flood;
  flood.reserve(tinyFrame.size() * 2'000'000);
  for (int i = 0; i < 2'000'000; ++i) flood += tinyFrame;
  dir.write("flood.mp3", id3Tag(4, 0, flood) + mpegFrames());
  // Small enough to be held whole: a run needs its 7 MB at least.
  dir.write("held flood.mp3", id3Tag(4, 0, flood.substr(0, tinyFrame.size() * 500'000)) + mpegFrames());

  const std::string song = readFile(encodeSilence(dir, "song.mp3", {"-b", "128"}));
  const std::string cover = id3Frame(4, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(12 << 20, 'p'));
  dir.write(
      "cover.mp3",
      id3Tag(4, 0, id3Frame(4, "TIT2", utf8Text("Cover")) + cover + id3Frame(4, "TPE1", utf8Text("Band"))) + song);

  const TempDir seeds;
  if (runTool({MP3TOHTML_FUZZ_SEEDS, seeds.path()}) != 0) throw std::runtime_error("fuzz_seeds failed");
  for (const char* target : {"taglib_reader_fuzz", "tag_reader_fuzz"}) {
    for (const auto& seed : fs::directory_iterator(fs::path(seeds.path()) / target)) {
      fs::copy_file(seed.path(), dir.file(std::string(target) + "-" + seed.path().filename().string() + ".mp3"));
    }
  }
}

struct Written {
  std::string page;
  std::string playlist;
};

class MemoryLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli_ = releaseCli();
    makeDirectory(dir_);
    // The playlist's name is the program's: whatever else the first run writes.
    const std::set<std::string> before = entries();
    ASSERT_EQ(run(std::nullopt).exitCode, 0);
    for (const std::string& name : entries()) {
      if (!before.count(name) && name != "index.html") playlistName_ = name;
    }
    ASSERT_FALSE(playlistName_.empty());
    reference_ = runFromOldFiles(std::nullopt);
    ASSERT_EQ(reference_.exitCode, 0) << reference_.err;
    referenceWritten_ = written();
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.insert(entry.path().filename().string());
    return names;
  }

  Written written() const { return {readFile(dir_.file("index.html")), readFile(dir_.file(playlistName_))}; }

  WatchedOutcome run(std::optional<unsigned long> addressSpace, std::vector<std::string> arguments = {}) const {
    std::vector<std::string> argv;
    if (addressSpace) argv = {"/usr/bin/prlimit", "--as=" + std::to_string(*addressSpace), "--"};
    argv.push_back(cli_);
    if (arguments.empty()) arguments = {"--accurate-info", "--playlist", "--id3-popup", "--bitrate", dir_.path()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    WatchedRun child(argv, {"SOURCE_DATE_EPOCH=1000000000"});
    return child.wait(std::chrono::seconds(120));
  }

  // A run over the directory as an earlier run left it.
  WatchedOutcome runFromOldFiles(std::optional<unsigned long> addressSpace) const {
    dir_.write("index.html", kOldPage);
    dir_.write(playlistName_, kOldPlaylist);
    return run(addressSpace);
  }

  // The lowest limit, to a megabyte, at which the program starts at all.
  unsigned long startingLimit() const {
    unsigned long low = 1;     // fails
    unsigned long high = 512;  // starts
    while (high - low > 1) {
      const unsigned long middle = (low + high) / 2;
      WatchedRun child({"/usr/bin/prlimit", "--as=" + std::to_string(middle * kMegabyte), "--", cli_, "--version"});
      (child.wait(std::chrono::seconds(60)).exitCode == 0 ? high : low) = middle;
    }
    return high * kMegabyte;
  }

  TempDir dir_;
  std::string cli_;
  std::string playlistName_;
  WatchedOutcome reference_;
  Written referenceWritten_;
};

TEST_F(MemoryLimitTest, HostileTagsAreWrittenWholeWithinHalfAGigabyte) {
  const WatchedOutcome outcome = runFromOldFiles(512 * kMegabyte);
  ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const Written w = written();
  EXPECT_EQ(w.page, referenceWritten_.page);
  EXPECT_EQ(w.playlist, referenceWritten_.playlist);
  // The flood is more than the reader takes: no length, its name for a title. The cover's
  // stream and fields are read past its picture.
  EXPECT_NE(w.playlist.find("#EXTINF:-1,flood.mp3\n"), std::string::npos) << w.playlist;
  EXPECT_NE(w.playlist.find("#EXTINF:-1,held flood.mp3\n"), std::string::npos) << w.playlist;
  EXPECT_NE(w.playlist.find("#EXTINF:1,Band - Cover\n"), std::string::npos) << w.playlist;
}

TEST_F(MemoryLimitTest, TooLittleMemoryIsUnexpectedErrorWithTheOldPageKept) {
  const unsigned long start = startingLimit();
  const std::set<std::string> oldEntries = entries();
  int failures = 0;
  std::string failed;
  for (const unsigned long extra : {0ul, 1ul, 2ul, 3ul, 4ul, 6ul, 8ul, 12ul, 16ul, 24ul, 32ul, 48ul, 64ul, 128ul}) {
    const unsigned long limit = start + extra * kMegabyte;
    const WatchedOutcome outcome = runFromOldFiles(limit);
    SCOPED_TRACE("RLIMIT_AS " + std::to_string(limit));
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << ": " << outcome.err;
    if (outcome.exitCode == 0) {
      const Written w = written();
      EXPECT_EQ(w.page, referenceWritten_.page);
      EXPECT_EQ(w.playlist, referenceWritten_.playlist);
      continue;
    }
    ++failures;
    failed += " " + std::to_string(limit);
    ASSERT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("Unexpected Error: ", 0), 0u) << outcome.err;
    EXPECT_EQ(readFile(dir_.file("index.html")), kOldPage);
    EXPECT_EQ(readFile(dir_.file(playlistName_)), kOldPlaylist);
    EXPECT_EQ(entries(), oldEntries) << "a temporary file was left behind";
  }
  std::printf("starts under %lu bytes; too low for the run:%s\n", start, failed.c_str());
  EXPECT_GT(failures, 0) << "no limit was too low: the failing path was never taken";
}

}  // namespace
}  // namespace mp3tohtml::testing
