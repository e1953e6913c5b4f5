#pragma once

#include "ports/shell.h"

namespace mp3tohtml {

// The desktop's default application for a file, the web browser for an address.
class QtShell final : public Shell {
 public:
  void openFile(std::string_view path) override;
  void openUrl(std::string_view url) override;
};

}  // namespace mp3tohtml
