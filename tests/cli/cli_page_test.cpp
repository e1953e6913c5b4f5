/*
 * Runs the program as a child process on small music folders and checks what a user gets from it:
 * the exit code, the result line, the messages and the bytes of the page. Two option sets are
 * compared whole with stored golden pages, and single options by a piece of text that the page
 * must or must not hold. The whole-page comparisons fix the clock through the child's environment,
 * since a page can carry its creation time. Several tests run more than once in one folder, where
 * files left by an earlier run can become rows of a later page, so clean-up and the order of cases
 * matter there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/cli_runner.h"
#include "support/page_fixture.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::golden;
using testing::kFixedEpoch;
using testing::readFile;
using testing::runCli;
using testing::TempDir;

TEST(CliTest, GoldenPageOfTheDefaults) {
  TempDir dir;
  testing::writePageFixture(dir);
  // The fixed epoch goes in with the child's environment; with the real time, the creation line
  // would differ from the golden page on every run.
  const ChildResult result = runCli({dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote " + dir.path() + "/index.html (4 rows)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(dir.file("index.html")), golden("default.html"));
}

// An option that takes a value fills two elements, the option and then its value, so the pairs
// must stay together. The directory is left out because each test appends that of its own
// temporary folder. The closing -o moves the page to songs.html, which is why users of this list
// read that name.
const std::vector<std::string> kEveryOption = {"--javascript",
                                               "--fade-in",
                                               "--fade-out",
                                               "--id3-popup",
                                               "--bitrate",
                                               "--skip-partial",
                                               "--commas",
                                               "--css",
                                               "--marquee",
                                               "--creation-time",
                                               "--mark-links",
                                               "--hover-colour",
                                               "blue",
                                               "--link-colour",
                                               "red",
                                               "--table-key-colour",
                                               "blue",
                                               "--marquee-position",
                                               "top",
                                               "--marquee-text",
                                               "Hello *there*",
                                               "--marker",
                                               "#",
                                               "--marker-colour",
                                               "black",
                                               "--marked-extensions",
                                               "htm,txt",
                                               "--title",
                                               "My <i>Songs</i>",
                                               "--heading",
                                               "All of them",
                                               "--footer",
                                               "Bye",
                                               "-o",
                                               "songs.html"};

TEST(CliTest, GoldenPageWithEveryOptionOn) {
  TempDir dir;
  testing::writePageFixture(dir);
  std::vector<std::string> args = kEveryOption;
  // The directory is given with a trailing slash, and the result line below must still show a
  // single one before songs.html.
  args.push_back(dir.path() + "/");
  const ChildResult result = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote " + dir.path() + "/songs.html (4 rows)\n");
  EXPECT_EQ(readFile(dir.file("songs.html")), golden("all-options.html"));
  // With -o the page goes to the given name instead of the default one, not to both.
  EXPECT_FALSE(std::filesystem::exists(dir.file("index.html")));
}

// With a playlist, "Play all" stands between the heading and the table on lines of its own; the
// rest of each page is the golden page without it.
TEST(CliTest, GoldenPagesWithAPlaylist) {
  // The page field is the name to read back, which follows -o in the options; the directory is
  // appended in the loop, once it exists.
  struct Case {
    std::vector<std::string> options;
    std::string page;
    const char* golden;
  };
  // The shared list is const and the test above needs it without a playlist, so the extra option
  // goes on a copy.
  std::vector<std::string> everyOption = kEveryOption;
  everyOption.push_back("--playlist");
  // clang-format off
  const std::vector<Case> cases = {
      {{"--playlist"}, "index.html", "playlist.html"},
      {everyOption, "songs.html", "all-options-playlist.html"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A new folder for each case: the index.html and index.m3u of the first case would otherwise
    // still lie there when the second writes songs.html, and could add rows its golden page lacks.
    TempDir dir;
    testing::writePageFixture(dir);
    std::vector<std::string> args = c.options;
    args.push_back(dir.path());
    const ChildResult result = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir.file(c.page)), golden(c.golden)) << c.golden;
    // The fixture's MP3s hold no stream that TagLib reads: no lengths, but their tags' texts.
    EXPECT_EQ(readFile(dir.file("index.m3u")),
              "#EXTM3U\n#EXTINF:-1,Quiet Trio - Cafe Blues\nCaf\xC3\xA9 Blues.mp3\n#EXTINF:-1,Odd "
              "Rate.MP3\nOdd Rate.MP3\n# <!-- mp3tohtml -->\n")
        << c.golden;
  }
}

// Each --x/--no-x pair: the last one given wins.
TEST(CliTest, LastOfAFlagPairWins) {
  // The options of a case must not be empty, because the failure message below takes the first of
  // them.
  struct Case {
    std::vector<std::string> args;
    std::string present;  // a piece of the page that shows the flag's final value
    // False means the piece must be nowhere in the page. So "html," expects no "@" at all: the
    // list is matched against whole extensions, and html does not mark notes.htm.
    bool expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"--no-css", "--css"}, "<style type=", true},
      {{"--css", "--no-css"}, "<style type=", false},
      {{"--no-javascript"}, "<SCRIPT", false},
      {{"--no-javascript", "--javascript"}, "<SCRIPT", true},
      {{"--fade-in", "--no-fade-in"}, "onLoad=", false},
      {{"--no-fade-out"}, "onUnload=", false},
      {{"--id3-popup"}, "topdeck", true},
      {{"--id3-popup", "--no-id3-popup"}, "topdeck", false},
      {{"--bitrate"}, "128bps", true},
      {{"--bitrate", "--no-bitrate"}, "128bps", false},
      {{"--no-skip-partial"}, "_partial.mp3", true},
      {{"--no-skip-partial", "--skip-partial"}, "_partial.mp3", false},
      {{"--no-commas"}, "20000<", true},
      {{"--no-commas", "--commas"}, "20,000<", true},
      {{"--marquee"}, "<MARQUEE>", true},
      {{"--marquee", "--no-marquee"}, "<MARQUEE>", false},
      {{"--marquee", "--marquee-position", "bottom"}, "<P><MARQUEE>Welcome", true},
      {{"--no-creation-time"}, "Page Created on", false},
      {{"--no-mark-links"}, "@", false},
      {{"--no-mark-links", "--mark-links"}, "<font color=red>@</font><a class=\"three\" HREF=\"/notes.htm\">", true},
      {{"--marker", ""}, "<font color=red></font><a class=\"three\" HREF=\"/notes.htm\">", true},
      {{"--marker", "\xC3\xA9"}, "<font color=red>\xE9</font>", true},
      {{"--footer", ""}, "</TABLE>\r\n<P><CENTER><TT>", true},
      {{"--title", ""}, "<HTML>\r\n<BODY", true},
      {{"--marked-extensions", ""}, "@", false},
      {{"--marked-extensions", "txt,htm"}, "<font color=red>@</font><a class=\"three\" HREF=\"/readme.txt\">", true},
      {{"--marked-extensions", "html,"}, "@", false},
  };
  // clang-format on
  TempDir dir;
  // The fixture is written once and shared by every case, so each must leave the folder as it
  // found it.
  testing::writePageFixture(dir);
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(dir.path());
    // The clock is left running here, as no piece looked for contains a date or time.
    const ChildResult result = runCli(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readFile(dir.file("index.html"));
    ::unlink(dir.file("index.html").c_str());  // not a row of the next case's page
    // The match is on raw bytes. The marker case with an accent passes the two UTF-8 bytes C3 A9
    // and expects the single byte E9 in the page.
    EXPECT_EQ(page.find(c.present) != std::string::npos, c.expected) << c.args.front() << " " << c.present;
  }
}

TEST(CliTest, ResultLineNamesThePageAsTheDirectoryWasGiven) {
  // Here the arguments include the directory, since how it is spelled is what the case tests. The
  // working directory matters to the cases that give it as ".".
  struct Case {
    std::vector<std::string> args;
    std::string workingDirectory;
    std::string out;
  };
  // Made before the cases, whose arguments and expected lines are built from its path.
  TempDir dir;
  // clang-format off
  const std::vector<Case> cases = {
      {{dir.path()}, "", "Wrote " + dir.path() + "/index.html (1 row)\n"},
      {{dir.path() + "/"}, "", "Wrote " + dir.path() + "/index.html (1 row)\n"},
      {{"-o", "", "."}, dir.path(), "Wrote ./index.html (1 row)\n"},
      {{"--output=list.htm", "."}, dir.path(), "Wrote ./list.htm (1 row)\n"},
      {{"--output=list.htm", "."}, dir.path(), "Wrote ./list.htm (2 rows)\n"},  // the earlier page is listed
      {{"-o", std::string(255, 'n'), "."}, dir.path(), "Wrote ./" + std::string(255, 'n') + " (2 rows)\n"},
  };
  // clang-format on
  dir.write("one.mp3", std::string_view("x"));
  // The order of the cases counts. The first list.htm run sees only one.mp3 and reports 1 row; its
  // page stays, so the repeat reports 2, and so does the run with the 255-byte name, the longest
  // that common Linux file systems take.
  for (const Case& c : cases) {
    ::unlink(dir.file("index.html").c_str());
    const ChildResult result = runCli(c.args, ChildSetup{{}, {}, false, c.workingDirectory});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST(CliTest, EpochShowsItsInstantInUtcAndAnEmptyOneMeansNow) {
  TempDir dir;
  // 253402300799 is the last second of the year 9999 in UTC. Tokyo is nine hours ahead, so a page
  // in local time would already show the year 10000.
  ASSERT_EQ(
      runCli({dir.path()}, ChildSetup{{"SOURCE_DATE_EPOCH=253402300799", "TZ=Asia/Tokyo"}, {}, false, {}}).exitCode, 0);
  EXPECT_NE(readFile(dir.file("index.html")).find("Page Created on 12-31-9999 at 23:59:59"), std::string::npos);
  // Zero is a real instant, the start of 1970, and must not be taken for an unset variable.
  ASSERT_EQ(runCli({dir.path()}, ChildSetup{{"SOURCE_DATE_EPOCH=0"}, {}, false, {}}).exitCode, 0);
  EXPECT_NE(readFile(dir.file("index.html")).find("Page Created on 01-01-1970 at 00:00:00"), std::string::npos);
  ASSERT_EQ(runCli({dir.path()}, ChildSetup{{"SOURCE_DATE_EPOCH="}, {}, false, {}}).exitCode, 0);
  // The current time cannot be known beforehand, so the check is only that an empty value is not
  // read as zero.
  EXPECT_EQ(readFile(dir.file("index.html")).find("Page Created on 01-01-1970"), std::string::npos);
}

// Without --open the desktop is never asked; with it, xdg-open gets the page's absolute path.
TEST(CliTest, OpenHandsTheAbsolutePathToXdgOpen) {
  TempDir dir;
  const std::string bin = dir.mkdir("bin");
  const std::string music = dir.mkdir("music");
  const std::string log = dir.file("opened.txt");
  // The script appends each argument as a line of its own, so a second call or an extra argument
  // would show up in the log.
  dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + log + "\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  // The test's bin comes first, so its script is found before an installed xdg-open.
  const std::string path = "PATH=" + bin + ":/usr/bin:/bin";

  // This run shares the log with the next one; had it called the script, the comparison at the end
  // would find an extra line.
  ASSERT_EQ(runCli({"music"}, ChildSetup{{path}, {}, false, dir.path()}).exitCode, 0);
  // The relative name and trailing slash are deliberate input: the log must still hold the full
  // path with one slash.
  ASSERT_EQ(runCli({"--open", "music/"}, ChildSetup{{path}, {}, false, dir.path()}).exitCode, 0);
  // Waits at most 200 times 20 ms, about 4 seconds; if no log appears by then, the comparison
  // below fails.
  for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i) ::usleep(20000);  // it runs detached
  EXPECT_EQ(readFile(log), music + "/index.html\n");
}

// An xdg-open that cannot be started is said on standard error; the page was written all the same.
TEST(CliTest, OpenThatCannotStartXdgOpenSaysSo) {
  struct Case {
    const char* name;
    const char* opener;  // the contents of bin/xdg-open, or nullptr for none
    std::string err;
  };
  // The two texts are the system's own for ENOENT, when the search finds no file, and EACCES, when
  // it finds one without execute permission.
  const std::vector<Case> cases = {
      {"None", nullptr, "mp3tohtml: could not start xdg-open: No such file or directory\n"},
      {"NotExecutable", "#!/bin/sh\n", "mp3tohtml: could not start xdg-open: Permission denied\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string bin = dir.mkdir("bin");
    // Mode 0644 leaves out the execute bits, which is what makes the second case fail to start.
    if (c.opener != nullptr) ::chmod(dir.write("bin/xdg-open", std::string_view(c.opener)).c_str(), 0644);
    const std::string music = dir.mkdir("music");
    // PATH holds the test's bin alone, so an xdg-open installed on the machine cannot be started
    // instead.
    const ChildResult result = runCli({"--open", music}, ChildSetup{{"PATH=" + bin}, {}, false, {}});
    // Failing to open the page does not change the exit code, which stays 0 because the page was
    // written.
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.out, "Wrote " + music + "/index.html (0 rows)\n") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_TRUE(std::filesystem::is_regular_file(music + "/index.html")) << c.name;
  }
}

}  // namespace
}  // namespace mp3tohtml
