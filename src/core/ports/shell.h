#pragma once

#include <string_view>

namespace mp3tohtml {

// The desktop's default action on a file or a web address; the outcome is never examined.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void openFile(std::string_view path) = 0;
  virtual void openUrl(std::string_view url) = 0;
};

}  // namespace mp3tohtml
