#pragma once

#include <string_view>

namespace mp3tohtml {

// The desktop's default action on a file or a web address. What the started program does is never
// examined; only whether one could be started to show the file.
class Shell {
 public:
  virtual ~Shell() = default;
  // False when nothing could be started to show the file (none is installed, or it refused).
  virtual bool openFile(std::string_view path) = 0;
  virtual void openUrl(std::string_view url) = 0;
};

}  // namespace mp3tohtml
