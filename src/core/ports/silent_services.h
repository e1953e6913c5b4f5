#pragma once

#include <string_view>

#include "ports/messages.h"
#include "ports/shell.h"

namespace mp3tohtml {

// A shell that hands nothing to the desktop, for runs whose page is not to be opened.
class SilentShell final : public Shell {
 public:
  void openFile(std::string_view) override {}
  void openUrl(std::string_view) override {}
};

// Boxes that show nothing, for runs that tell their failures through the result.
class SilentMessages final : public Messages {
 public:
  void unexpectedError(std::string_view) override {}
  void notice(std::string_view) override {}
};

}  // namespace mp3tohtml
