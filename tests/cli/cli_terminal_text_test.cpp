// What a recursive run prints holds directory names, which may hold anything but "/": a line
// break, a terminal's escape sequence or a character that reorders the line reaches the terminal
// as visible text only.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::kFixedEpoch;
using testing::runCli;
using testing::TempDir;

struct NameCase {
  const char* label;
  std::string name;   // of a subdirectory
  std::string shown;  // as the report and the written line show it
};

const NameCase kNames[] = {
    {"LineBreak", "two\nlines", "two\\x0Alines"},
    {"Escape", "red\x1b[31m", "red\\x1B[31m"},
    {"TitleBell", "t\x1b]0;owned\a", "t\\x1B]0;owned\\x07"},
    {"Delete", "del\x7f", "del\\x7F"},
    {"C1Csi",
     "c1\xc2\x9b"
     "2J",
     "c1\\xC2\\x9B2J"},
    {"StrayByte",
     "raw\x9b"
     "2J",
     "raw\\x9B2J"},
    {"Accents", "caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},
    {"RightToLeftOverride", "evil\u202Egpj", "evil\\u202Egpj"},
    {"EmbeddingsIsolatesAndMarks", "\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
     "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C"},
    {"LineAndParagraphSeparators", "one\u2028two\u2029three", "one\\u2028two\\u2029three"},
    {"JoinersKept", "\u0915\u094D\u200D\u0937\u200C", "\u0915\u094D\u200D\u0937\u200C"},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class CliTerminalTextTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CliTerminalTextTest, NamesReachTheTerminalAsVisibleText) {
  TempDir dir;
  const std::string tree = dir.mkdir("tree");
  dir.mkdir("tree/" + GetParam().name);
  dir.mkdir("tree/" + GetParam().name + "/hand");
  dir.write("tree/" + GetParam().name + "/hand/index.html", "<html>mine</html>\n");

  const ChildResult result = runCli({"--recursive", tree}, ChildSetup{{kFixedEpoch}, {}, false, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string shown = tree + "/" + GetParam().shown;
  EXPECT_EQ(result.out,
            "Wrote " + tree + "/index.html (1 folder, 0 files)\nWrote " + shown + "/index.html (1 folder, 0 files)\n");
  EXPECT_EQ(result.err,
            "mp3tohtml: left alone: " + shown +
                "/hand/index.html (not written by mp3tohtml, or by a run without --recursive; --force replaces it)\n");
}

INSTANTIATE_TEST_SUITE_P(Names, CliTerminalTextTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

}  // namespace
}  // namespace mp3tohtml
