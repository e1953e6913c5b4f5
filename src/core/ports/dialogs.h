#pragma once

#include <optional>
#include <string>

namespace mp3tohtml {

struct ChosenFile {
  std::string fullName;  // directory and name
  std::string fileName;  // the name alone
};

// The directory-choice dialog: the user picks (or types) any file inside the directory.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Empty when the user cancelled or the dialog could not be shown.
  virtual std::optional<ChosenFile> chooseFileInDirectory() = 0;
};

}  // namespace mp3tohtml
