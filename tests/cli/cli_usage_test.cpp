/*
 * Runs the built command-line program as a child process and checks its exit code and output for
 * command lines that name no usable job: refused options and environment values, help, version,
 * and no arguments at all. The refusals form one table driven through a single parameterised test,
 * which also checks that the target directory stays empty. The tests without arguments run a copy
 * of the executable in a temporary directory, since the program looks for its window program
 * relative to where it stands itself. A small shell script plays the window program there, so its
 * line on standard output tells whether it was started.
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
#include "support/planted_program.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::entries;
using testing::runCli;
using testing::TempDir;

// One refused command line. The name becomes part of the test's name, so it has to be unique in
// the table and made of letters and digits.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Held without the "mp3tohtml: " in front and the hint behind, which the test puts around it.
  std::string err;  // the whole of standard error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// A display for the window program to be started on, as the offscreen runs have it.
std::vector<std::string> withDisplay(std::vector<std::string> env) {
  // Goes at the end so that the entries already there keep their index; a test below replaces
  // env[0] after this call.
  env.push_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

// Several cases stand just past a limit: a name of 256 characters where Linux allows 255, and the
// epoch 253402300800, one second after the last second of the year 9999 in UTC. Others differ from
// a good value in one detail, such as "Top" for "top".
class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

// Each case has to be refused before any work is done: nothing on standard output, nothing in the
// directory, and one exact message.
TEST_P(CliUsageTest, RefusesWithExitTwoAndAHint) {
  TempDir dir;
  std::vector<std::string> args = GetParam().args;
  // The table is built before any temporary directory exists, so "DIR" stands in for its path.
  // Only a whole argument is replaced. With two of them both become the same path, so naming one
  // directory twice is refused as well.
  for (std::string& a : args) {
    if (a == "DIR") a = dir.path();
  }
  const ChildResult result = runCli(args, ChildSetup{GetParam().env, {}, false, {}});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  // Compared whole, so a second message would fail too. For "-x" it is "mp3tohtml: unknown option
  // '-x'", a line end, then the hint.
  EXPECT_EQ(result.err, "mp3tohtml: " + GetParam().err + "\n" + testing::kHelpHint);
  // The refusal must come before a page or a temporary file is made.
  EXPECT_TRUE(entries(dir.path()).empty());
}

// clang-format off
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
        UsageCase{"LinkPrefixWithoutLeadingSlash", {"--link-prefix", "music/", "DIR"}, {}, "bad value 'music/' for --link-prefix (must start and end with \"/\", without \"//\")"},
        UsageCase{"LinkPrefixWithoutTrailingSlash", {"--link-prefix=/music", "DIR"}, {}, "bad value '/music' for --link-prefix (must start and end with \"/\", without \"//\")"},
        UsageCase{"LinkPrefixOfAnotherHost", {"--link-prefix", "//evil.example/", "DIR"}, {}, "bad value '//evil.example/' for --link-prefix (must start and end with \"/\", without \"//\")"},
        UsageCase{"MarkerColour", {"--marker-colour", "blue", "DIR"}, {}, "bad value 'blue' for --marker-colour (red or black)"},
        UsageCase{"MarkerOfTwoCharacters", {"--marker", "ab", "DIR"}, {}, "bad value 'ab' for --marker (at most one character)"},
        UsageCase{"OutputNameWithSlash", {"-o", "sub/page.html", "DIR"}, {}, "--output takes a file name, not a path: sub/page.html"},
        UsageCase{"OutputNameAbsolute", {"--output=/tmp/page.html", "DIR"}, {}, "--output takes a file name, not a path: /tmp/page.html"},
        UsageCase{"OutputNameDot", {"-o", ".", "DIR"}, {}, "--output takes a file name, not a path: ."},
        UsageCase{"OutputNameDotDot", {"--output", "..", "DIR"}, {}, "--output takes a file name, not a path: .."},
        UsageCase{"OutputNameLongerThanNameMax", {"-o", std::string(256, 'n'), "DIR"}, {}, "--output takes a file name, not a path: " + std::string(256, 'n')},
        UsageCase{"OutputNameShownAsTheTerminalShowsNames", {"-o", "a/\x1b]0;x\a", "DIR"}, {}, "--output takes a file name, not a path: a/\\x1B]0;x\\x07"},
        UsageCase{"MissingValue", {"DIR", "--title"}, {}, "option '--title' needs a value"},
        UsageCase{"MissingShortValue", {"DIR", "-o"}, {}, "option '-o' needs a value"},
        UsageCase{"ValueForAFlag", {"--open=yes", "DIR"}, {}, "option '--open' takes no value"},
        UsageCase{"ValueForAnOptionWithALetter", {"--help=me", "DIR"}, {}, "option '--help' takes no value"},
        UsageCase{"NoTwinForAFlagThatIsOffByDefault", {"--no-utf8", "DIR"}, {}, "unknown option '--no-utf8'"},
        UsageCase{"EpochLetters", {"DIR"}, {"SOURCE_DATE_EPOCH=12ab"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochNegative", {"DIR"}, {"SOURCE_DATE_EPOCH=-1"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochBlank", {"DIR"}, {"SOURCE_DATE_EPOCH= 1"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochPastYear9999", {"DIR"}, {"SOURCE_DATE_EPOCH=253402300800"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"},
        UsageCase{"EpochHuge", {"DIR"}, {"SOURCE_DATE_EPOCH=99999999999999999999999"}, "SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
  const ChildResult help = runCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a test for a prefix.
  EXPECT_EQ(help.out.rfind("Usage: mp3tohtml [OPTIONS] DIRECTORY\n", 0), 0u);
  // "--marker CHAR" is looked for with its value name, because a bare "--marker" would also be
  // found inside "--marker-colour".
  for (const char* option : {"--output",
                             "--title",
                             "--heading",
                             "--footer",
                             "--[no-]javascript",
                             "--[no-]fade-in",
                             "--[no-]fade-out",
                             "--[no-]id3-popup",
                             "--[no-]bitrate",
                             "--[no-]skip-partial",
                             "--[no-]commas",
                             "--[no-]css",
                             "--hover-colour",
                             "--link-colour",
                             "--table-key-colour",
                             "--[no-]marquee",
                             "--marquee-text",
                             "--marquee-position",
                             "--[no-]creation-time",
                             "--[no-]mark-links",
                             "--marker CHAR",
                             "--marker-colour",
                             "--marked-extensions",
                             "--open"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // --version wins over the unknown option after it, which on its own ends in exit code 2.
  const ChildResult version = runCli({"--version", "--frobnicate"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, testing::kVersionText);
}

// The help is laid out from the option table; tests/golden/help.txt is the text it must come to.
TEST(CliTest, HelpIsTheGoldenText) {
  const ChildResult help = runCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Compared byte for byte, so a change to an option's wording or layout needs the golden file
  // changed with it.
  EXPECT_EQ(help.out, testing::golden("help.txt"));
}

// Two layouts are tried: both programs in one directory, and the window program in a "gui"
// directory next to the "cli" one.
TEST(CliTest, NoArgumentsStartsTheWindowProgramBesideIt) {
  struct Layout {
    const char* cli;
    const char* gui;
  };
  for (const Layout layout : {Layout{"bin", "bin"}, Layout{"cli", "gui"}}) {
    TempDir dir;
    dir.mkdir(layout.cli);
    // In the first layout both names are "bin", so this call meets a directory that is already
    // there.
    dir.mkdir(layout.gui);
    const std::string cli = dir.file(std::string(layout.cli) + "/mp3tohtml");
    testing::copyExecutable(MP3TOHTML_CLI, cli);
    const std::string gui =
        dir.write(std::string(layout.gui) + "/mp3tohtml-gui", std::string_view("#!/bin/sh\necho windows started\n"));
    ::chmod(gui.c_str(), 0755);
    // The argument vector holds just the path of the copy, so the program itself gets no
    // arguments.
    const ChildResult result =
        testing::runChild({cli}, ChildSetup{withDisplay(testing::baseEnvironment()), {}, false, {}});
    // The exit code and the output are those of the script, passed on to the caller.
    EXPECT_EQ(result.exitCode, 0) << layout.gui;
    EXPECT_EQ(result.out, "windows started\n") << layout.gui;
  }
}

// QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY all unset or empty: the window program is not started.
TEST(CliTest, NoArgumentsWithoutADisplaySaysSo) {
  TempDir dir;
  const std::string cli = dir.file("mp3tohtml");
  testing::copyExecutable(MP3TOHTML_CLI, cli);
  const std::string gui = dir.write("mp3tohtml-gui", std::string_view("#!/bin/sh\necho windows started\n"));
  ::chmod(gui.c_str(), 0755);
  // Once with the three variables absent and once with them empty, which has to count as absent.
  // The script stands beside the program both times, so a missing window program cannot be the
  // reason for the refusal.
  for (const std::vector<std::string>& own :
       {std::vector<std::string>{}, {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}}) {
    std::vector<std::string> env = testing::baseEnvironment();
    env.insert(env.end(), own.begin(), own.end());
    const ChildResult result = testing::runChild({cli}, ChildSetup{env, {}, false, {}});
    // Exit code 1 and not 2: the command line itself was not wrong.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "no display: run mp3tohtml DIRECTORY to write a page; see mp3tohtml --help\n");
  }
}

TEST(CliTest, NoArgumentsAndNoWindowProgramPrintsTheUsage) {
  TempDir dir;
  const std::string cli = dir.file("mp3tohtml");
  testing::copyExecutable(MP3TOHTML_CLI, cli);
  // A display is given, so that its absence cannot be what keeps the window program from starting.
  std::vector<std::string> env = withDisplay(testing::baseEnvironment());
  // Takes the place of the first entry of the base environment, which has to be PATH for this to
  // work. The new PATH leads to an empty directory, so a window program installed on the machine
  // is not found.
  env[0] = "PATH=" + dir.mkdir("empty");
  const ChildResult result = testing::runChild({cli}, ChildSetup{env, {}, false, {}});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  // The same usage text as --help begins with, but on standard error and with exit code 2, since
  // it was not asked for.
  EXPECT_EQ(result.err.rfind("Usage: mp3tohtml [OPTIONS] DIRECTORY\n", 0), 0u);
}

// A window program that anybody may have put on PATH or in the working directory is not this
// program's: the usage instead, as when there is none.
class CliWindowProgramTest : public ::testing::TestWithParam<testing::PlantedPlace> {};

// The copy gets a directory to itself, so the one window program within reach is the planted one.
TEST_P(CliWindowProgramTest, NoArgumentsNeverStartsOneFoundElsewhere) {
  TempDir bin;
  const std::string cli = bin.file("mp3tohtml");
  testing::copyExecutable(MP3TOHTML_CLI, cli);
  const testing::PlantedProgram foreign("mp3tohtml-gui");
  ChildSetup setup = foreign.setup(GetParam());
  // With a display set, nothing but the place of the planted program can be the reason it is not
  // started.
  setup.environment = withDisplay(setup.environment);
  const ChildResult result = testing::runChild({cli}, setup);
  // Checked apart from the output, since a program can run without leaving anything there.
  EXPECT_FALSE(foreign.ran());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("Usage: mp3tohtml [OPTIONS] DIRECTORY\n", 0), 0u);
}

// One test for each planted place, named after it.
INSTANTIATE_TEST_SUITE_P(Foreign, CliWindowProgramTest, ::testing::ValuesIn(testing::kPlantedPlaces),
                         [](const ::testing::TestParamInfo<testing::PlantedPlace>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
