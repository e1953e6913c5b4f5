#pragma once

#include <optional>
#include <string>

namespace mp3tohtml {

struct ChosenFile {
  std::string fullName;  // directory and name
  std::string fileName;  // the name alone; empty when the directory itself was chosen
};

// The directory-choice dialog: the user picks (or types) any file inside the directory, or
// chooses the directory itself.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Empty when the user cancelled or the dialog could not be shown.
  virtual std::optional<ChosenFile> chooseFileInDirectory() = 0;
};

}  // namespace mp3tohtml
