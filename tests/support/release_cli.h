#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/mp3_fixtures.h"

// Inline: MP3TOHTML_SOURCE_DIR is defined for the test programs only.
namespace mp3tohtml::testing {

// The Release command line: the one test.sh built, else one built here. For the runs under resource limits, which the
// sanitizers' own needs would swamp.
inline std::string releaseCli() {
  if (const char* given = std::getenv("MP3TOHTML_RELEASE_CLI"); given && *given) {
    if (std::filesystem::exists(given)) return given;
    throw std::runtime_error(std::string("MP3TOHTML_RELEASE_CLI names no file: ") + given);
  }
  const std::string build = std::string(MP3TOHTML_SOURCE_DIR) + "/build/hard-release";
  // Under a lock: the tests that need it run in parallel, and two configures at once leave a torn build.ninja.
  std::filesystem::create_directories(build);
  const std::string lock = build + "/.lock";
  if (runTool({"flock", lock, "cmake", "-S", MP3TOHTML_SOURCE_DIR, "-B", build, "-G", "Ninja",
               "-DCMAKE_BUILD_TYPE=Release", "-DMP3TOHTML_GUI=OFF", "-DMP3TOHTML_TESTS=OFF",
               "-DMP3TOHTML_SANITIZE=OFF"}) != 0 ||
      runTool({"flock", lock, "cmake", "--build", build, "--target", "mp3tohtml"}) != 0) {
    throw std::runtime_error("cannot build the Release command line in " + build);
  }
  return build + "/src/cli/mp3tohtml";
}

}  // namespace mp3tohtml::testing
