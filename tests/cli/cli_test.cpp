/*
 * Starts the built program as a child process and judges it from outside: by exit code, by the
 * exact text of both streams and by the files it leaves. Most runs go through runCli, which adds
 * the program's path and a controlled environment; the last two tests start a private copy
 * instead, because they depend on what lies beside the executable. Refused arguments end in 2 and
 * failures on real directories in 1, and in both groups the directory must look as it did before.
 * The cases with an unprivileged child need root to prepare their files.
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

#include "support/child_process.h"
#include "support/page_fixture.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::readFile;
using testing::TempDir;

constexpr const char* kFixedEpoch = "SOURCE_DATE_EPOCH=1084223223";  // 05-10-2004 21:07:03 UTC
const std::string kHint = "Try 'mp3tohtml --help' for more information.\n";

// Puts the program in front of the arguments and lays the case's own variables over the base
// environment, so that a case names only what it changes. Both parameters are taken by value and
// altered here; the caller's lists stay as they were.
ChildResult runCli(std::vector<std::string> args, ChildSetup setup = {}) {
  args.insert(args.begin(), MP3TOHTML_CLI);
  std::vector<std::string> env = testing::baseEnvironment();
  for (const std::string& own : setup.environment) {
    // A variable of the case's own takes the place of the base one.
    const std::string name = own.substr(0, own.find('=') + 1);
    // The name keeps its "=", so "TZ=Asia/Tokyo" removes entries that start with "TZ=" and spares
    // a longer name that merely begins with TZ. An entry must contain "=": without it find gives
    // npos, adding 1 wraps to 0, and the empty name would match and erase the whole environment.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(own);
  }
  setup.environment = env;
  return testing::runChild(args, setup);
}

// A set, because directory_iterator promises no order; two snapshots can then be compared
// directly. Names inside subdirectories are not included.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Read from the source tree by a path fixed at build time, so the working directory of the test
// run does not matter.
std::string golden(const char* name) { return readFile(std::string(MP3TOHTML_SOURCE_DIR) + "/tests/golden/" + name); }

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Holds just the message itself: the test puts "mp3tohtml: " before it and the hint line after
  // it.
  std::string err;  // the whole of standard error
};

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageTest, RefusesWithExitTwoAndAHint) {
  TempDir dir;
  std::vector<std::string> args = GetParam().args;
  // The temporary directory has no path until the test runs, so the table writes DIR and it is
  // filled in here. Only an argument that is exactly DIR is replaced, not one that contains it.
  for (std::string& a : args) {
    if (a == "DIR") a = dir.path();
  }
  const ChildResult result = runCli(args, ChildSetup{GetParam().env, {}, false, {}});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "mp3tohtml: " + GetParam().err + "\n" + kHint);
  // A refusal has to come before any page is written.
  EXPECT_TRUE(entries(dir.path()).empty());
}

// Each colour option has a list of its own, so green is fine for --hover-colour and refused for
// --link-colour; "Top" shows that case counts. For the clock, 253402300799 is the last second of
// the year 9999 and 253402300800 the first one refused. The blank before the 1 and the minus sign
// are there because the C library's number parsers would accept them, and the longest value does
// not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageTest,
    ::testing::Values(
        UsageCase{"NoDirectory", {"--no-css"}, {}, "no DIRECTORY given"},
        UsageCase{"TwoDirectories", {"DIR", "DIR"}, {}, "more than one DIRECTORY given"},
        UsageCase{"UnknownLongOption", {"--frobnicate", "DIR"}, {}, "unknown option '--frobnicate'"},
        UsageCase{"UnknownShortOption", {"-x", "DIR"}, {}, "unknown option '-x'"},
        UsageCase{"HoverColour", {"--hover-colour", "purple", "DIR"}, {}, "bad value 'purple' for --hover-colour (green, blue or red)"},
        UsageCase{"LinkColour", {"--link-colour=green", "DIR"}, {}, "bad value 'green' for --link-colour (black, red or blue)"},
        UsageCase{"TableKeyColour", {"--table-key-colour", "red", "DIR"}, {}, "bad value 'red' for --table-key-colour (green or blue)"},
        UsageCase{"MarqueePosition", {"--marquee-position", "Top", "DIR"}, {}, "bad value 'Top' for --marquee-position (top or bottom)"},
        UsageCase{"MarkerColour", {"--marker-colour", "blue", "DIR"}, {}, "bad value 'blue' for --marker-colour (red or black)"},
        UsageCase{"MarkerOfTwoCharacters", {"--marker", "ab", "DIR"}, {}, "bad value 'ab' for --marker (at most one character)"},
        UsageCase{"MissingValue", {"DIR", "--title"}, {}, "option '--title' needs a value"},
        UsageCase{"MissingShortValue", {"DIR", "-o"}, {}, "option '-o' needs a value"},
        UsageCase{"ValueForAFlag", {"--open=yes", "DIR"}, {}, "option '--open' takes no value"},
        UsageCase{"EpochLetters", {"DIR"}, {"SOURCE_DATE_EPOCH=12ab"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochNegative", {"DIR"}, {"SOURCE_DATE_EPOCH=-1"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochBlank", {"DIR"}, {"SOURCE_DATE_EPOCH= 1"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochPastYear9999", {"DIR"}, {"SOURCE_DATE_EPOCH=253402300800"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochHuge", {"DIR"}, {"SOURCE_DATE_EPOCH=99999999999999999999999"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
  const ChildResult help = runCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the usage line.
  EXPECT_EQ(help.out.rfind("Usage: mp3tohtml [OPTIONS] DIRECTORY\n", 0), 0u);
  for (const char* option : {"--output", "--title", "--heading", "--footer", "--[no-]javascript", "--[no-]fade-in",
                             "--[no-]fade-out", "--[no-]id3-popup", "--[no-]bitrate", "--[no-]skip-partial",
                             "--[no-]commas", "--[no-]css", "--hover-colour", "--link-colour", "--table-key-colour",
                             "--[no-]marquee", "--marquee-text", "--marquee-position", "--[no-]creation-time",
                             "--[no-]mark-links", "--marker CHAR", "--marker-colour", "--marked-extensions", "--open"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // --version takes effect before the unknown option behind it is looked at; in any other run that
  // option would end in exit code 2.
  const ChildResult version = runCli({"--version", "--frobnicate"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "mp3tohtml 1.0.0\n");
}

TEST(CliTest, GoldenPageOfTheDefaults) {
  TempDir dir;
  testing::writePageFixture(dir);
  // The page shows its creation time, so the clock has to be fixed for a comparison byte by byte.
  const ChildResult result = runCli({dir.path()}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote " + dir.path() + "/index.html (4 rows)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(dir.file("index.html")), golden("default.html"));
}

// Holds no DIRECTORY; the test appends it. Options that take a value have it as the next element,
// so a new entry must not split such a pair.
const std::vector<std::string> kEveryOption = {
    "--javascript", "--fade-in", "--fade-out", "--id3-popup", "--bitrate", "--skip-partial", "--commas", "--css",
    "--marquee", "--creation-time", "--mark-links", "--hover-colour", "blue", "--link-colour", "red",
    "--table-key-colour", "blue", "--marquee-position", "top", "--marquee-text", "Hello *there*", "--marker", "#",
    "--marker-colour", "black", "--marked-extensions", "htm,txt", "--title", "My <i>Songs</i>", "--heading",
    "All of them", "--footer", "Bye", "-o", "songs.html"};

TEST(CliTest, GoldenPageWithEveryOptionOn) {
  TempDir dir;
  testing::writePageFixture(dir);
  std::vector<std::string> args = kEveryOption;
  // The slash at the end must not show up doubled in the path that is reported.
  args.push_back(dir.path() + "/");
  const ChildResult result = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote " + dir.path() + "/songs.html (4 rows)\n");
  EXPECT_EQ(readFile(dir.file("songs.html")), golden("all-options.html"));
  // -o replaces the default name; it does not add a second page.
  EXPECT_FALSE(std::filesystem::exists(dir.file("index.html")));
}

// Each --x/--no-x pair: the last one given wins.
TEST(CliTest, LastOfAFlagPairWins) {
  struct Case {
    std::vector<std::string> args;
    std::string present;  // a piece of the page that shows the flag's final value
    bool expected;
  };
  // A lone --no-x shows that the flag is on by default, a lone --x that it is off, and the pairs
  // show the later one winning. With "--no-commas", "--commas" the size 20000 must come out as
  // "20,000<". The marker \xC3\xA9 is two bytes but one character, so it passes the limit of one,
  // and the page holds it as the single Latin-1 byte \xE9.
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
  // One fixture serves all the cases, so each round has to remove its page before the next one
  // starts.
  TempDir dir;
  testing::writePageFixture(dir);
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(dir.path());
    const ChildResult result = runCli(args);
    // Stops the whole test: without a page the checks that follow would say nothing about the
    // flag.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readFile(dir.file("index.html"));
    ::unlink(dir.file("index.html").c_str());  // not a row of the next case's page
    EXPECT_EQ(page.find(c.present) != std::string::npos, c.expected) << c.args.front() << " " << c.present;
  }
}

TEST(CliTest, ResultLineNamesThePageAsTheDirectoryWasGiven) {
  struct Case {
    std::vector<std::string> args;
    // Directory the child is started in, for the cases whose argument is the relative ".".
    std::string workingDirectory;
    std::string out;
  };
  TempDir dir;
  const std::vector<Case> cases = {
      {{dir.path()}, "", "Wrote " + dir.path() + "/index.html (1 rows)\n"},
      {{dir.path() + "/"}, "", "Wrote " + dir.path() + "/index.html (1 rows)\n"},
      {{"-o", "", "."}, dir.path(), "Wrote ./index.html (1 rows)\n"},
      {{"--output=list.htm", "."}, dir.path(), "Wrote ./list.htm (1 rows)\n"},
      {{"--output=list.htm", "."}, dir.path(), "Wrote ./list.htm (2 rows)\n"},  // the earlier page is listed
  };
  dir.write("one.mp3", std::string_view("x"));
  // Only index.html is cleared between rounds. A list.htm stays, and so the order of the last two
  // cases matters.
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
  // Tokyo is nine hours ahead of UTC, so in local time this last second of 9999 would already be
  // 08:59:59 on the first day of the year 10000. The expected text therefore proves that the zone
  // is ignored.
  ASSERT_EQ(runCli({dir.path()}, ChildSetup{{"SOURCE_DATE_EPOCH=253402300799", "TZ=Asia/Tokyo"}, {}, false, {}}).exitCode, 0);
  EXPECT_NE(readFile(dir.file("index.html")).find("Page Created on 12-31-9999 at 23:59:59"), std::string::npos);
  ASSERT_EQ(runCli({dir.path()}, ChildSetup{{"SOURCE_DATE_EPOCH=0"}, {}, false, {}}).exitCode, 0);
  EXPECT_NE(readFile(dir.file("index.html")).find("Page Created on 01-01-1970 at 00:00:00"), std::string::npos);
  // The current time cannot be predicted, so the check is only that the page no longer shows 1970.
  // The run before left exactly that date in the file, so a page that was not rewritten is caught
  // too.
  ASSERT_EQ(runCli({dir.path()}, ChildSetup{{"SOURCE_DATE_EPOCH="}, {}, false, {}}).exitCode, 0);
  EXPECT_EQ(readFile(dir.file("index.html")).find("Page Created on 01-01-1970"), std::string::npos);
}

// The failures with real directories: exit 1, the reason, the old page as it was, nothing left.
struct FailureCase {
  const char* name;
  // Root is not held back by permission bits, so the refusals that rest on them need a child
  // without root's rights.
  bool unprivileged;
  std::function<std::string(TempDir&)> prepare;  // returns the DIRECTORY argument
  std::vector<std::string> extraArgs;
  // Stands in for a full disk: a write beyond the limit fails partway through the page.
  std::optional<unsigned long> fileSizeLimit;
  // Brings its own ":" or "/", since the test appends it directly to the directory argument.
  std::string reason;  // after "Unexpected Error: DIR/"
};

constexpr uid_t kNobody = 65534;

// Builds a directory "pages" that belongs to the unprivileged user, with the fixture's files and
// an old index.html in it, and returns its path. The two modes decide what that user may do: 0555
// on the directory forbids new entries, 0444 on the page forbids writing it. The checks are
// EXPECT, since ASSERT cannot be used in a function that returns a value.
std::string pagesOwnedByNobody(TempDir& dir, mode_t directoryMode, mode_t pageMode) {
  const std::string pages = dir.mkdir("pages");
  testing::writePageFixture(dir);
  // The fixture is written to the top of the temporary directory and moved from there. "pages"
  // itself is an entry of that directory too, and the test for regular files keeps it from being
  // moved into itself.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) std::filesystem::rename(entry.path(), pages / entry.path().filename());
  }
  const std::string page = pages + "/index.html";
  std::FILE* f = std::fopen(page.c_str(), "wb");
  std::fputs("old page", f);
  std::fclose(f);
  // Comes after the old page is written, so that index.html changes hands along with the rest.
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EQ(::chmod(page.c_str(), pageMode), 0);
  EXPECT_EQ(::chown(pages.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chmod(pages.c_str(), directoryMode), 0);
  return pages;
}

class CliFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Takes a snapshot of the directory, runs the program and compares. The equal set of names shows
// that no temporary or half-written file stays behind, and the equal bytes that the old page
// survived. The snapshot has to come after prepare, which creates the files in it.
TEST_P(CliFailureTest, KeepsTheOldPage) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string target = c.prepare(dir);
  // False both for a missing path and for a plain file; those cases end after the checks on the
  // output, as there is no directory to compare.
  const bool exists = std::filesystem::is_directory(target);
  const std::set<std::string> before = exists ? entries(target) : std::set<std::string>{};
  const std::string oldPage = exists && std::filesystem::is_regular_file(target + "/index.html")
                                  ? readFile(target + "/index.html")
                                  : std::string();
  std::vector<std::string> args = c.extraArgs;
  args.push_back(target);
  const ChildResult result = runCli(args, ChildSetup{{}, c.fileSizeLimit, c.unprivileged, {}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Unexpected Error: " + target + c.reason + "\n");
  if (!exists) return;
  EXPECT_EQ(entries(target), before);
  // Empty when the case had no regular index.html, as where a directory stands at that name.
  if (!oldPage.empty()) {
    EXPECT_EQ(readFile(target + "/index.html"), oldPage);
  }
}

// In ReadOnlyPage the directory is writable, and a rename over the page would need no more than
// that, so the expected refusal rests on the page's own mode 0444. The two DiskFull cases have the
// same limit of 1000, once with root's rights and once without, and expect the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        FailureCase{"MissingDirectory", false, [](TempDir& d) { return d.file("gone"); }, {}, {},
                    ": No such file or directory"},
        FailureCase{"NotADirectory", false, [](TempDir& d) { return d.write("file", std::string_view("x")); }, {}, {},
                    ": Not a directory"},
        FailureCase{"ReadOnlyDirectory", true, [](TempDir& d) { return pagesOwnedByNobody(d, 0555, 0644); }, {}, {},
                    "/index.html: Permission denied"},
        FailureCase{"ReadOnlyPage", true, [](TempDir& d) { return pagesOwnedByNobody(d, 0755, 0444); }, {}, {},
                    "/index.html: Permission denied"},
        FailureCase{"TargetIsADirectory", false,
                    [](TempDir& d) {
                      testing::writePageFixture(d);
                      d.mkdir("index.html");
                      return d.path();
                    },
                    {}, {}, "/index.html: Is a directory"},
        FailureCase{"OutputNameWithSlash", false,
                    [](TempDir& d) {
                      // The subdirectory exists, so the refusal is about the slash in the name and
                      // not about a missing directory.
                      d.mkdir("sub");
                      return d.path();
                    },
                    {"-o", "sub/page.html"}, {}, "/sub/page.html: Invalid argument"},
        FailureCase{"OutputNameDotDot", false, [](TempDir& d) { return d.path(); }, {"-o", ".."}, {},
                    "/..: Is a directory"},
        FailureCase{"DiskFull", false,
                    [](TempDir& d) {
                      testing::writePageFixture(d);
                      // Eight bytes, far below the limit, so the old page itself can exist and
                      // only the new one runs into it.
                      d.write("index.html", std::string_view("old page"));
                      return d.path();
                    },
                    {}, 1000, "/index.html: File too large"},
        FailureCase{"DiskFullAsUser", true, [](TempDir& d) { return pagesOwnedByNobody(d, 0755, 0644); }, {}, 1000,
                    "/index.html: File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliTest, UnprivilegedUserWritesWhereAllowed) {
  // The counterpart of the refusals above: the same child does write its own directory.
  TempDir dir;
  // The same modes as in DiskFullAsUser, without the limit: what failed there has to succeed here.
  const std::string pages = pagesOwnedByNobody(dir, 0755, 0644);
  const ChildResult result = runCli({pages}, ChildSetup{{kFixedEpoch}, {}, true, {}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The old page begins with "old page", so these six characters tell the new one from it.
  EXPECT_EQ(readFile(pages + "/index.html").substr(0, 6), "<HTML>");
  struct stat st {};
  ASSERT_EQ(::stat((pages + "/index.html").c_str(), &st), 0);
  // A page put in place by a child that was still root would belong to root.
  EXPECT_EQ(st.st_uid, kNobody);
}

TEST(CliTest, SymlinkedPageIsReplacedAndItsTargetLeftAlone) {
  TempDir dir;
  const std::string other = dir.mkdir("other");
  const std::string pages = dir.mkdir("pages");
  dir.write("other/precious.html", std::string_view("precious bytes"));
  ASSERT_EQ(::symlink((other + "/precious.html").c_str(), (pages + "/index.html").c_str()), 0);
  const ChildResult result = runCli({pages});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote " + pages + "/index.html (1 rows)\n");
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a link that was still there and report a
  // regular file either way.
  ASSERT_EQ(::lstat((pages + "/index.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readFile(other + "/precious.html"), "precious bytes");
  // Nothing may be left beside the link's target either, such as a temporary file made there.
  EXPECT_EQ(entries(other), std::set<std::string>{"precious.html"});
  EXPECT_EQ(entries(pages), std::set<std::string>{"index.html"});
}

// Without --open the desktop is never asked; with it, xdg-open gets the page's absolute path.
TEST(CliTest, OpenHandsTheAbsolutePathToXdgOpen) {
  TempDir dir;
  const std::string bin = dir.mkdir("bin");
  const std::string music = dir.mkdir("music");
  const std::string log = dir.file("opened.txt");
  dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + log + "\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string path = "PATH=" + bin + ":/usr/bin:/bin";

  // Runs first and without --open. Because the log is only appended to, a call made here would
  // leave an extra line and fail the comparison at the end.
  ASSERT_EQ(runCli({"music"}, ChildSetup{{path}, {}, false, dir.path()}).exitCode, 0);
  ASSERT_EQ(runCli({"--open", "music/"}, ChildSetup{{path}, {}, false, dir.path()}).exitCode, 0);
  // Waits at most 200 times 20 ms, about 4 seconds, and stops as soon as the log exists.
  for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i) ::usleep(20000);  // it runs detached
  EXPECT_EQ(readFile(log), music + "/index.html\n");
}

TEST(CliTest, NoArgumentsStartsTheWindowProgramBesideIt) {
  struct Layout {
    const char* cli;
    const char* gui;
  };
  // The window program may lie in the same directory as the command or in a sibling directory
  // "gui" next to "cli". In the first layout both names are "bin", so mkdir is called twice for
  // one directory.
  for (const Layout layout : {Layout{"bin", "bin"}, Layout{"cli", "gui"}}) {
    TempDir dir;
    dir.mkdir(layout.cli);
    dir.mkdir(layout.gui);
    const std::string cli = dir.file(std::string(layout.cli) + "/mp3tohtml");
    // The search starts from where the executable lies, so a copy is needed whose neighbours the
    // test controls.
    std::filesystem::copy_file(MP3TOHTML_CLI, cli);
    ::chmod(cli.c_str(), 0755);
    const std::string gui = dir.write(std::string(layout.gui) + "/mp3tohtml-gui", std::string_view("#!/bin/sh\necho windows started\n"));
    ::chmod(gui.c_str(), 0755);
    // Calls runChild directly, as runCli would start the built program and not this copy.
    const ChildResult result = testing::runChild({cli}, ChildSetup{testing::baseEnvironment(), {}, false, {}});
    EXPECT_EQ(result.exitCode, 0) << layout.gui;
    // The script's text arrives on the child's own standard output, which shows that the window
    // program was really started.
    EXPECT_EQ(result.out, "windows started\n") << layout.gui;
  }
}

TEST(CliTest, NoArgumentsAndNoWindowProgramPrintsTheUsage) {
  TempDir dir;
  const std::string cli = dir.file("mp3tohtml");
  std::filesystem::copy_file(MP3TOHTML_CLI, cli);
  ::chmod(cli.c_str(), 0755);
  std::vector<std::string> env = testing::baseEnvironment();
  // Relies on PATH being the first entry of the base environment. Pointing it at an empty
  // directory keeps an installed window program from being found there.
  env[0] = "PATH=" + dir.mkdir("empty");
  const ChildResult result = testing::runChild({cli}, ChildSetup{env, {}, false, {}});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  // The same usage text as --help prints, but on standard error and with exit code 2, because here
  // it reports a mistake.
  EXPECT_EQ(result.err.rfind("Usage: mp3tohtml [OPTIONS] DIRECTORY\n", 0), 0u);
}

}  // namespace
}  // namespace mp3tohtml
