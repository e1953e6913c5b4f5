// --style on the command line: its words, and recursive runs that replace pages of either style.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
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

bool isModern(const std::string& page) { return page.rfind("<!DOCTYPE html>\r\n", 0) == 0; }

TEST(CliModernTest, AStyleOutsideItsWordsIsBadUsage) {
  TempDir dir;
  const ChildResult result = runCli({"--style", "fancy", dir.path()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "mp3tohtml: bad value 'fancy' for --style (classic or modern)\n" + std::string(testing::kHelpHint));
  EXPECT_FALSE(std::filesystem::exists(dir.file("index.html")));
}

// Every page of a recursive run ends with the recognition line, so that a run of either style
// replaces the pages of the other, and a hand-written page stays whatever the style.
TEST(CliModernTest, RecursiveRunsOfEitherStyleReplaceEachOthersPages) {
  TempDir dir;
  dir.mkdir("Rock");
  dir.mkdir("Hand");
  dir.write("Rock/a.mp3", "123");
  dir.write("Hand/index.html", "<p>mine</p>\n");
  for (const char* style : {"classic", "modern", "classic", "modern"}) {
    const ChildResult result =
        runCli({"--recursive", "--style", style, dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
    EXPECT_EQ(result.exitCode, 0) << style << result.err;
    EXPECT_EQ(result.err,
              "mp3tohtml: left alone: " + dir.path() +
                  "/Hand/index.html (not written by mp3tohtml, or by a run without --recursive; --force replaces it)\n")
        << style;
    const bool modern = std::string(style) == "modern";
    EXPECT_EQ(isModern(readFile(dir.file("index.html"))), modern) << style;
    EXPECT_EQ(isModern(readFile(dir.file("Rock/index.html"))), modern) << style;
    EXPECT_EQ(readFile(dir.file("Hand/index.html")), "<p>mine</p>\n");
  }
  const std::string page = readFile(dir.file("Rock/index.html"));
  EXPECT_EQ(page.substr(page.size() - 20), "<!-- mp3tohtml -->\r\n");
  EXPECT_NE(page.find(R"(<li><a href="../index.html">Home</a></li><li aria-current="page">Rock</li>)"),
            std::string::npos);
}

// The page's rows never hold the page or its playlist, so the second run writes what the first did;
// and the run writes those two files only.
TEST(CliModernTest, ThePageListsNeitherItselfNorItsPlaylist) {
  TempDir dir;
  dir.write("a.mp3", "123");
  dir.write("cover.jpg", "jpeg");
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const ChildResult result =
        runCli({"--style", "modern", "--playlist", dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readFile(dir.file("index.html"));
    EXPECT_NE(page.find(R"(<a href="a.mp3">a.mp3</a>)"), std::string::npos);
    EXPECT_EQ(page.find(R"(<a href="index.html">)"), std::string::npos) << run;
    EXPECT_EQ(page.find(R"(<a href="index.m3u">)"), std::string::npos) << run;
    if (run == 0) first = page;
    else EXPECT_EQ(page, first);
  }
  // Nothing else is written: no picture taken out of a tag, no file beside the page and playlist.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"a.mp3", "cover.jpg", "index.html", "index.m3u"}));
}

// What each line of text matching `pattern` captures, in order.
std::vector<std::string> captured(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex wanted(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), wanted); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// The modern page's folder rows, file rows and playlist are in one order, numbers as numbers and
// case and accents aside; the classic page and its playlist keep the listing's bytes order.
TEST(CliModernTest, RowsAndPlaylistAreInTheOrderNamesAreRead) {
  TempDir dir;
  for (const char* name : {"Disc 10", "disc 9", "\xC3\x89 Live"}) dir.mkdir(name);
  for (const char* name : {"Track 10.mp3", "track 9.mp3", "Track 1.mp3", "\xC3\x89tude.mp3", "Ezra.mp3", "notes.txt"}) {
    dir.write(name, "123");
  }
  const std::vector<std::string> modernFiles = {"\xC3\x89tude.mp3", "Ezra.mp3",    "notes.txt",
                                                "Track 1.mp3",      "track 9.mp3", "Track 10.mp3"};
  const std::vector<std::string> classicFiles = {"Ezra.mp3",     "notes.txt",   "Track 1.mp3",
                                                 "Track 10.mp3", "track 9.mp3", "\xC3\x89tude.mp3"};
  const auto playlistOf = [](std::vector<std::string> names) {
    std::erase(names, "notes.txt");
    return names;
  };
  struct Case {
    const char* style;
    std::vector<std::string> folders;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"modern", {"disc 9", "Disc 10", "\xC3\x89 Live"}, modernFiles},
      {"classic", {"Disc 10", "disc 9", "\xC3\x89 Live"}, classicFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const ChildResult result = runCli({"--style", c.style, "--recursive", "--playlist", "--utf8", dir.path()},
                                      ChildSetup{{kFixedEpoch}, {}, false, {}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readFile(dir.file("index.html"));
    const bool modern = std::string(c.style) == "modern";
    const std::vector<std::string> rows =
        captured(page, modern ? R"(<a href="[^"]*">([^<]*)</a></th>)" : R"(HREF="[^"]*">([^<]*)</A>)");
    std::vector<std::string> expected;
    for (const std::string& folder : c.folders) expected.push_back(folder + "/");
    expected.insert(expected.end(), c.files.begin(), c.files.end());
    if (!modern) expected.insert(expected.begin(), "Play all");
    EXPECT_EQ(rows, expected);
    std::vector<std::string> entries = captured(readFile(dir.file("index.m3u")), R"(#EXTINF:-1,([^\n]*)\n)");
    EXPECT_EQ(entries, playlistOf(c.files));
  }
}

}  // namespace
}  // namespace mp3tohtml
