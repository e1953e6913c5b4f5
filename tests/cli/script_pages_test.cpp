#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Each combination of the scripts at the top of the page, whole. The defaults (fade out only) and
// every option on (pop-up and both fades) are default.html and all-options.html.
struct ScriptCase {
  const char* name;
  std::vector<std::string> options;
  const char* golden;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptPageTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptPageTest, WritesTheGoldenPage) {
  TempDir dir;
  testing::writePageFixture(dir);
  std::vector<std::string> args = GetParam().options;
  args.push_back(dir.path());
  const ChildResult result = runCli(args, ChildSetup{{kFixedEpoch}, {}, false, {}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir.file("index.html")), golden(GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(Variants, ScriptPageTest,
                         ::testing::Values(ScriptCase{"PopupOnly", {"--id3-popup", "--no-fade-out"}, "popup.html"},
                                           ScriptCase{"FadeInOnly", {"--fade-in", "--no-fade-out"}, "fade-in.html"},
                                           ScriptCase{"BothFadesWithoutPopup", {"--fade-in"}, "fade-both.html"},
                                           ScriptCase{"JavaScriptOff", {"--no-javascript"}, "no-javascript.html"},
                                           // The script options asked for and the rest of the prologue changed: an
                                           // empty title, a charset line, no style block, colours.
                                           ScriptCase{
                                               "JavaScriptOffWithTheRestOfThePrologue",
                                               {"--no-javascript", "--fade-in", "--id3-popup", "--bitrate", "--no-css",
                                                "--title", "", "--standard-links", "--table-key-colour", "blue"},
                                               "no-javascript-prologue.html"},
                                           ScriptCase{"JavaScriptOffWithColouredLinks",
                                                      {"--no-javascript", "--id3-popup", "--link-colour", "blue",
                                                       "--hover-colour", "red", "--utf8"},
                                                      "no-javascript-utf8.html"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
