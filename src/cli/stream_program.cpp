#include "cli/stream_program.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace mp3tohtml {

namespace {

constexpr const char* kStreamProgram = "mp3tohtml-stream";

}  // namespace

void execStreamProgram(char* argv[]) {
  std::string name = kStreamProgram;
  argv[0] = name.data();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = self.parent_path() / kStreamProgram;
    if (::access(beside.c_str(), X_OK) == 0) ::execv(beside.c_str(), argv);
  }
  ::execvp(kStreamProgram, argv);
}

}  // namespace mp3tohtml
