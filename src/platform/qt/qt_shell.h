#pragma once

#include "ports/shell.h"

namespace mp3tohtml {

// The desktop's default application for a file, through xdg-open, which tells when it finds none
// or the one it found refuses to start; the web browser for an address.
class QtShell final : public Shell {
 public:
  bool openFile(std::string_view path) override;
  void openUrl(std::string_view url) override;
};

}  // namespace mp3tohtml
