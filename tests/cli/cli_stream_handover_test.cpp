// mp3tohtml hands stream runs to the mp3tohtml-stream installed beside it, and to no other
// program of that name: not one found on PATH, nor one in the working directory.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/planted_program.h"

namespace mp3tohtml {
namespace {

using testing::PlantedPlace;
using testing::TempDir;

class CliStreamHandOverTest : public ::testing::TestWithParam<PlantedPlace> {};

TEST_P(CliStreamHandOverTest, AProgramOfThePartnersNameElsewhereIsNeverRun) {
  TempDir bin;
  TempDir dir;
  dir.write("song.mp3", "ID3");
  const std::string cli = bin.file("mp3tohtml");
  testing::copyExecutable(MP3TOHTML_CLI, cli);
  const testing::PlantedProgram foreign("mp3tohtml-stream");

  const testing::ChildResult run = testing::runChild({cli, "--accurate-info", dir.path()}, foreign.setup(GetParam()));
  EXPECT_FALSE(foreign.ran());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Unexpected Error: mp3tohtml-stream, which reads the audio streams, cannot be started\n");
}

INSTANTIATE_TEST_SUITE_P(Foreign, CliStreamHandOverTest, ::testing::ValuesIn(testing::kPlantedPlaces),
                         [](const ::testing::TestParamInfo<PlantedPlace>& info) { return info.param.name; });

}  // namespace
}  // namespace mp3tohtml
