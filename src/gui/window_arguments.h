#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

enum class WindowCommand { open, help, version, refused };

// What mp3tohtml-gui's arguments ask for, read before Qt sees any of them.
struct WindowArguments {
  WindowCommand command = WindowCommand::open;
  std::string directory;  // to list at start instead of asking, with its trailing "/"; empty: ask
  std::string message;    // why the arguments were refused, one line
};

// --help or -h, --version, at most one DIRECTORY ("--" ends the options). A file given stands for
// the directory it is in; a path that does not exist is refused.
WindowArguments parseWindowArguments(int argc, char* const argv[]);

// --help of mp3tohtml-gui.
extern const std::string_view kWindowHelpText;

}  // namespace mp3tohtml
