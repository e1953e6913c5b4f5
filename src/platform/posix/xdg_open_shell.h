#pragma once

#include <string>

#include "ports/shell.h"

namespace mp3tohtml {

// The desktop's default action through xdg-open, started in a session of its own and never
// waited for: what it does once started is not examined, only whether it could be started.
class XdgOpenShell final : public Shell {
 public:
  bool openFile(std::string_view path) override;
  void openUrl(std::string_view url) override;

  // The system's reason why the last xdg-open asked for could not be started; empty when it was.
  const std::string& startFailure() const { return startFailure_; }

 private:
  void launchDetached(const std::string& argument);

  std::string startFailure_;
};

}  // namespace mp3tohtml
