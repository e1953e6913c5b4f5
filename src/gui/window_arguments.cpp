/*
 * Turns the command line into one WindowArguments value: parseWindowArguments() sorts options from
 * operands, then opening() resolves a lone operand through the file system. Help, version and an
 * unknown option return as soon as they are met, so the first of them decides; the operands are
 * counted only after the loop. Each refusal passes its text through visibleText().
 */
#include "gui/window_arguments.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/posix/error_text.h"
#include "text/visible_text.h"

namespace mp3tohtml {

namespace {

WindowArguments refused(std::string message) { return {WindowCommand::refused, {}, visibleText(message)}; }

// The real directory of what was given, the way a directory choice gives it: absolute, ending in "/".
WindowArguments opening(const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(given, error);
  // A missing path sets error as well, so it ends here instead of being taken for a file in its
  // parent directory.
  if (error) return refused(errorText(given, error.value()));
  fs::path directory = fs::is_directory(status) ? fs::path(given) : fs::path(given).parent_path();
  // A bare file name such as song.mp3 has an empty parent path, which canonical() could not
  // resolve.
  if (directory.empty()) directory = ".";
  const fs::path real = fs::canonical(directory, error);
  if (error) return refused(errorText(directory.string(), error.value()));
  std::string text = real.string();
  // The root is already "/" and must not become "//".
  if (text.back() != '/') text += '/';
  return {WindowCommand::open, text, {}};
}

}  // namespace

WindowArguments parseWindowArguments(int argc, char* const argv[]) {
  std::vector<std::string> operands;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      return {WindowCommand::help, {}, {}};
    } else if (options && argument == "--version") {
      return {WindowCommand::version, {}, {}};
    } else if (options && argument.size() > 1 && argument.front() == '-') {
      // A lone "-" is too short to get here and counts as an operand.
      return refused("unknown option '" + std::string(argument) + "'");
    } else {
      operands.emplace_back(argument);
    }
  }
  if (operands.size() > 1) return refused("more than one DIRECTORY given");
  if (operands.empty()) return {};
  return opening(operands.front());
}

const std::string_view kWindowHelpText =
    R"(Usage: mp3tohtml-gui [DIRECTORY]
Opens the window of the MP3 to HTML generator listing DIRECTORY, or the directory of a file
given; without one, asks for a directory first. Needs a display.
To write a page without a window, run mp3tohtml DIRECTORY (see mp3tohtml --help).

  -h, --help     show this help
      --version  show the version

Exit status: 0 the window was closed, 1 no display, 2 bad usage.
)";

}  // namespace mp3tohtml
