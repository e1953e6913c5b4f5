#pragma once

#include "ports/shell.h"

namespace mp3tohtml {

// The desktop's default action through xdg-open, started in a session of its own and never
// waited for: its outcome is not examined.
class XdgOpenShell final : public Shell {
 public:
  void openFile(std::string_view path) override;
  void openUrl(std::string_view url) override;
};

}  // namespace mp3tohtml
