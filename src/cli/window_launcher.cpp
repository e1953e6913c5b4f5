#include "cli/window_launcher.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace mp3tohtml {

namespace {

constexpr const char* kWindowProgram = "mp3tohtml-gui";

void execProgram(const std::string& path) {
  std::string name = kWindowProgram;
  char* const argv[] = {name.data(), nullptr};
  ::execv(path.c_str(), argv);
}

}  // namespace

void startWindowProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  // Only the programs installed or built with this one: one of that name on PATH, or in the
  // working directory through an empty PATH entry, may be anybody's.
  const std::filesystem::path here = self.parent_path();
  const std::array<std::filesystem::path, 2> candidates = {here / kWindowProgram, here / ".." / "gui" / kWindowProgram};
  for (const std::filesystem::path& candidate : candidates) {
    if (::access(candidate.c_str(), X_OK) == 0) execProgram(candidate.string());
  }
}

}  // namespace mp3tohtml
