#pragma once

#include <string_view>

#include "ports/message_box.h"
#include "ports/shell.h"

namespace mp3tohtml {

// A shell that hands nothing to the desktop, for runs whose page is not to be opened.
class SilentShell final : public Shell {
 public:
  void openFile(std::string_view) override {}
  void openUrl(std::string_view) override {}
};

// A message box that shows nothing, for runs that tell their failures through the result.
class SilentMessages final : public MessageBox {
 public:
  void unexpectedError(std::string_view) override {}
};

}  // namespace mp3tohtml
