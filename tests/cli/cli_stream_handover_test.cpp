// mp3tohtml hands stream runs to the mp3tohtml-stream installed beside it, and to no other
// program of that name: not one found on PATH, nor one in the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

struct ForeignCase {
  const char* name;
  const char* path;        // PATH, with "@" for the directory holding the foreign program
  bool inWorkingDirectory;  // the run starts in that directory
};

constexpr ForeignCase kForeign[] = {
    {"OnPath", "@:/usr/bin:/bin", false},
    {"EmptyPathEntry", ":/usr/bin:/bin", true},
    {"DotOnPath", ".:/usr/bin:/bin", true},
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

class CliStreamHandOverTest : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(CliStreamHandOverTest, AProgramOfThePartnersNameElsewhereIsNeverRun) {
  TempDir bin;
  TempDir foreign;
  TempDir dir;
  dir.write("song.mp3", "ID3");
  const std::string cli = bin.file("mp3tohtml");
  testing::copyExecutable(MP3TOHTML_CLI, cli);
  const std::string marker = foreign.file("ran");
  foreign.write("mp3tohtml-stream", "#!/bin/sh\n: > '" + marker + "'\n");
  std::filesystem::permissions(foreign.file("mp3tohtml-stream"), std::filesystem::perms(0755));

  std::string path = GetParam().path;
  if (const std::size_t at = path.find('@'); at != std::string::npos) path.replace(at, 1, foreign.path());
  std::vector<std::string> environment = testing::baseEnvironment();
  std::erase_if(environment, [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
  environment.push_back("PATH=" + path);
  testing::ChildSetup setup{environment, {}, false, GetParam().inWorkingDirectory ? foreign.path() : std::string()};

  const testing::ChildResult run = testing::runChild({cli, "--accurate-info", dir.path()}, setup);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Unexpected Error: mp3tohtml-stream, which reads the audio streams, cannot be started\n");
}

INSTANTIATE_TEST_SUITE_P(Foreign, CliStreamHandOverTest, ::testing::ValuesIn(kForeign),
                         [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
