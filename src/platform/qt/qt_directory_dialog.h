#pragma once

#include <QString>

#include "ports/dialogs.h"

class QFileDialog;
class QWidget;

namespace mp3tohtml {

// Qt's own file dialog (objectName cdmain), where the user picks or types any file name inside the wanted
// directory, or takes the directory shown with "Choose This Directory" (then the name is empty and
// the full name ends with "/"). It offers the last choice again.
class QtDirectoryDialog final : public Dialogs {
 public:
  explicit QtDirectoryDialog(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }

  std::optional<ChosenFile> chooseFileInDirectory() override;

  // The dialog as it is shown, for the window and for tests.
  void configure(QFileDialog& dialog) const;

 private:
  QWidget* owner_;
  QString lastFullName_;
};

}  // namespace mp3tohtml
