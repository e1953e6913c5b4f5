#pragma once

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/system_user.h"
#include "support/temp_dir.h"

// Inline: MP3TOHTML_CLI and MP3TOHTML_SOURCE_DIR are defined for the test programs only.
namespace mp3tohtml::testing {

inline constexpr const char* kFixedEpoch = "SOURCE_DATE_EPOCH=1084223223";  // 05-10-2004 21:07:03 UTC
inline constexpr const char* kHelpHint = "Try 'mp3tohtml --help' for more information.\n";
// --version of mp3tohtml; the window program's starts with its own name.
inline constexpr const char* kVersionText =
    "mp3tohtml 1.1.0\n"
    "Copyright (C) 2026 the mp3tohtml authors\n"
    "License MIT <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// `program` copied to `path`, which anyone may run.
inline void copyExecutable(const std::filesystem::path& program, const std::string& path) {
  std::filesystem::copy_file(program, path);
  std::filesystem::permissions(path, std::filesystem::perms(0755));
}

// A copy of the built program that an unprivileged user can reach wherever the build tree is.
inline const std::string& cliForAnyone() {
  static const TempDir bin;
  static const std::string path = [] {
    copyExecutable(MP3TOHTML_CLI, bin.file("mp3tohtml"));
    return bin.file("mp3tohtml");
  }();
  return path;
}

// The base variables, each of `own` in place of the one of its name.
inline std::vector<std::string> withBaseEnvironment(const std::vector<std::string>& own) {
  std::vector<std::string> env = baseEnvironment();
  for (const std::string& variable : own) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(variable);
  }
  return env;
}

// The built mp3tohtml with args; the setup's variables take the place of the base ones.
inline ChildResult runCli(std::vector<std::string> args, ChildSetup setup = {}) {
  args.insert(args.begin(), setup.unprivileged ? cliForAnyone() : std::string(MP3TOHTML_CLI));
  setup.environment = withBaseEnvironment(setup.environment);
  return runChild(args, setup);
}

// The built mp3tohtml with args run as `user` (through a copy anyone may run), the setup's
// variables in place of the base ones.
inline ChildResult runCliAs(const SystemUser& user, std::vector<std::string> args, ChildSetup setup = {}) {
  args.insert(args.begin(), cliForAnyone());
  const std::vector<std::string> launcher = user.launcher();
  args.insert(args.begin(), launcher.begin(), launcher.end());
  setup.environment = withBaseEnvironment(setup.environment);
  return runChild(args, setup);
}

// Every name in dir, hidden ones included.
inline std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A checked-in page of tests/golden.
inline std::string golden(const char* name) {
  return readFile(std::string(MP3TOHTML_SOURCE_DIR) + "/tests/golden/" + name);
}

}  // namespace mp3tohtml::testing
