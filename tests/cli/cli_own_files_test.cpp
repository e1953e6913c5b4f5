// The files a run keeps beside the pages of a tree: the cache of stream facts, and playlists and
// pages of earlier runs. Runs that leave out their own files leave these out too, and recognise
// the pages of any earlier run of the modern style as theirs to replace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::kFixedEpoch;
using testing::readFile;
using testing::runCli;
using testing::TempDir;

// Names that a row of either style shows.
bool shows(const std::string& page, const std::string& name) {
  return page.find(">" + name + "<") != std::string::npos;
}

constexpr const char* kRecognised = "# <!-- mp3tohtml -->\n";

struct OwnFilesCase {
  const char* name;
  std::vector<std::string> options;
  bool listed;  // the cache's files and the earlier playlists get rows
};

void PrintTo(const OwnFilesCase& c, std::ostream* out) { *out << c.name; }

class CliOwnFilesTest : public ::testing::TestWithParam<OwnFilesCase> {};

// The cache inside the folder it pages, its log and shared memory there as a run leaves them while
// it works, and playlists of earlier runs that no longer write them.
TEST_P(CliOwnFilesTest, TheCachesFilesAndOurPlaylistsAreRowsOfThePlainClassicPageOnly) {
  const OwnFilesCase& c = GetParam();
  TempDir dir;
  const std::string music = dir.mkdir("music");
  dir.write("music/song.mp3", "123");
  for (const char* file : {"facts.sqlite3", "facts.sqlite3-wal", "facts.sqlite3-shm"}) {
    dir.write(std::string("music/") + file, std::string_view());
  }
  dir.write("music/index.m3u", std::string("#EXTM3U\nsong.mp3\n") + kRecognised);
  dir.write("music/index.m3u8", std::string("#EXTM3U\nsong.mp3\n") + kRecognised);
  dir.write("music/notes.m3u", "#EXTM3U\nsong.mp3\n");  // a playlist of the owner's own
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"--cache", music + "/facts.sqlite3", music});
  const ChildResult result = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string page = readFile(music + "/index.html");
  for (const char* file : {"facts.sqlite3", "facts.sqlite3-wal", "facts.sqlite3-shm", "index.m3u8"}) {
    EXPECT_EQ(shows(page, file), c.listed) << file << "\n" << page;
  }
  // A run with playlists replaces index.m3u: then it is its own.
  if (std::find(c.options.begin(), c.options.end(), "--playlist") == c.options.end()) {
    EXPECT_EQ(shows(page, "index.m3u"), c.listed) << page;
  }
  EXPECT_TRUE(shows(page, "song.mp3"));
  EXPECT_TRUE(shows(page, "notes.m3u"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CliOwnFilesTest,
    ::testing::Values(OwnFilesCase{"PlainClassic", {}, true}, OwnFilesCase{"Recursive", {"--recursive"}, false},
                      OwnFilesCase{"Playlist", {"--playlist"}, false},
                      OwnFilesCase{"Modern", {"--style", "modern"}, false},
                      OwnFilesCase{"ModernWithStreams", {"--style", "modern", "--no-skip-partial"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Below the starting directory too, wherever the cache stands.
TEST(CliOwnFilesTest, TheCachesFilesAreNoRowsOfASubdirectorysPage) {
  TempDir dir;
  dir.mkdir("music/sub");
  dir.write("music/sub/song.mp3", "123");
  const std::string cache = dir.file("music/sub/facts.sqlite3");
  for (int run = 0; run < 2; ++run) {
    const ChildResult result = runCli({"--style", "modern", "--recursive", "--cache", cache, dir.file("music")},
                                      ChildSetup{{kFixedEpoch}, {}, false, {}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string page = readFile(dir.file("music/sub/index.html"));
    EXPECT_TRUE(shows(page, "song.mp3"));
    EXPECT_EQ(page.find("facts.sqlite3"), std::string::npos) << page;
  }
}

// A one-directory run's modern page and playlist end with the recognition line, so that a later
// recursive run from above replaces them; a plain classic page must stay the classic one byte for
// byte, so it is left alone, and the message says what replaces it.
TEST(CliOwnFilesTest, ARecursiveRunReplacesTheModernPageAndPlaylistOfAOneDirectoryRun) {
  TempDir dir;
  dir.mkdir("music/modern");
  dir.mkdir("music/classic");
  dir.write("music/modern/a.mp3", "123");
  dir.write("music/classic/a.mp3", "123");
  const ChildSetup setup{{kFixedEpoch}, {}, false, {}};
  ASSERT_EQ(runCli({"--style", "modern", "--playlist", dir.file("music/modern")}, setup).exitCode, 0);
  ASSERT_EQ(runCli({dir.file("music/classic")}, setup).exitCode, 0);
  const std::string playlist = readFile(dir.file("music/modern/index.m3u"));
  EXPECT_TRUE(playlist.ends_with(kRecognised)) << playlist;
  EXPECT_TRUE(readFile(dir.file("music/modern/index.html")).ends_with("<!-- mp3tohtml -->\r\n"));
  const std::string classic = readFile(dir.file("music/classic/index.html"));

  const ChildResult result = runCli({"--style", "modern", "--recursive", dir.file("music")}, setup);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "mp3tohtml: left alone: " + dir.file("music/classic/index.html") +
                            " (not written by mp3tohtml, or by a run without --recursive; --force replaces it)\n");
  EXPECT_NE(result.out.find("Wrote " + dir.file("music/modern/index.html")), std::string::npos) << result.out;
  EXPECT_FALSE(shows(readFile(dir.file("music/modern/index.html")), "index.m3u"));
  EXPECT_EQ(readFile(dir.file("music/classic/index.html")), classic);
}

}  // namespace
}  // namespace mp3tohtml
