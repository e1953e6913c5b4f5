#pragma once

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {

// Where a search of PATH would find a program: in a directory on PATH, or in the working
// directory through an empty PATH entry or ".".
struct PlantedPlace {
  const char* name;
  const char* path;         // PATH, with "@" for the directory holding the planted program
  bool inWorkingDirectory;  // the run starts in that directory
};

inline constexpr PlantedPlace kPlantedPlaces[] = {
    {"OnPath", "@:/usr/bin:/bin", false},
    {"EmptyPathEntry", ":/usr/bin:/bin", true},
    {"DotOnPath", ".:/usr/bin:/bin", true},
};

inline void PrintTo(const PlantedPlace& place, std::ostream* os) { *os << place.name; }

// A script named `program` in a directory of its own that leaves a mark when it runs.
class PlantedProgram {
 public:
  explicit PlantedProgram(const std::string& program) : marker_(dir_.file("ran")) {
    const std::string script = dir_.write(program, "#!/bin/sh\n: > '" + marker_ + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms(0755));
  }

  // The base environment with PATH leading to the program from place.
  ChildSetup setup(const PlantedPlace& place) const {
    std::string path = place.path;
    if (const std::size_t at = path.find('@'); at != std::string::npos) path.replace(at, 1, dir_.path());
    std::vector<std::string> environment = baseEnvironment();
    std::erase_if(environment, [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
    environment.push_back("PATH=" + path);
    return ChildSetup{environment, {}, false, place.inWorkingDirectory ? dir_.path() : std::string()};
  }

  bool ran() const { return std::filesystem::exists(marker_); }

 private:
  TempDir dir_;
  std::string marker_;
};

}  // namespace mp3tohtml::testing
