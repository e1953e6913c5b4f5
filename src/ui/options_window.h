#pragma once

#include <QDialog>

#include "options/page_options.h"

class QLineEdit;
class QListWidget;

namespace mp3tohtml {

// The options window (`Form4`): a view that edits the PageOptions as the user clicks. Created
// hidden at start-up, only hidden afterwards, so every value lasts for the run: "OK", the close
// box and Escape all keep every value.
class OptionsWindow : public QDialog {
  Q_OBJECT

 public:
  OptionsWindow(PageOptions& options, int& currentExtension);

  // Shows the options as they stand (start-ups append extensions, runs move the current one).
  void showOptions();

 private:
  void onAdd();
  void onRemove();
  void onExtensionSelectionChanged();
  void onExtensionCurrentChanged(int row);
  void applyEnablingRules();
  void showExtensions();

  PageOptions& options_;
  int& currentExtension_;  // the list's current entry, which the window's state keeps
  QLineEdit* m_typedExtension;
  QListWidget* m_extensions;
  bool showing_ = false;  // the list is being filled from the options
};

}  // namespace mp3tohtml
