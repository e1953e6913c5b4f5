#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ports/dialogs.h"
#include "ports/messages.h"
#include "ports/shell.h"

namespace mp3tohtml {

// A shell that hands nothing to the desktop, for runs whose page is not to be opened.
class SilentShell final : public Shell {
 public:
  bool openFile(std::string_view) override { return true; }
  void openUrl(std::string_view) override {}
};

// Boxes that show nothing, for runs that tell their failures through the result.
class SilentMessages final : public Messages {
 public:
  void unexpectedError(std::string_view) override {}
  void notice(std::string_view) override {}
};

// A directory dialog that always picks a file in one directory, for windows nobody sits at.
class FixedDirectoryDialogs final : public Dialogs {
 public:
  explicit FixedDirectoryDialogs(std::string directory) : directory_(std::move(directory)) {}
  std::optional<ChosenFile> chooseFileInDirectory() override { return ChosenFile{directory_ + "/any.mp3", "any.mp3"}; }

 private:
  std::string directory_;
};

}  // namespace mp3tohtml
