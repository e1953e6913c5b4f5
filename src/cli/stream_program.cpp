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
  if (error) return;
  // Only the partner installed with this program: one of its name on PATH or in the working
  // directory may be anybody's. Nor this program again under that name, which would never end.
  const std::filesystem::path beside = self.parent_path() / kStreamProgram;
  if (beside == self) return;
  ::execv(beside.c_str(), argv);
}

}  // namespace mp3tohtml
