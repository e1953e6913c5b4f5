#pragma once

#include <QWidget>

#include "app/option_controls.h"
#include "options/page_options.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace mp3tohtml {

// `Form4`, the options window: a view that edits the PageOptions as the user clicks. Created
// hidden at start-up, only hidden afterwards, so every value lasts for the run.
class Form4 : public QWidget {
  Q_OBJECT

 public:
  explicit Form4(PageOptions& options);

  // Shows the options as they stand (start-ups append extensions, runs move the current one).
  void showOptions();

 signals:
  // "OK" or the close box: the main window takes input again.
  void left();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void onCheckBoxClicked(const FlagControl& flag, bool on);
  void onAdd();
  void onRemove();
  void onOk();
  void onExtensionSelectionChanged();
  void onExtensionCurrentChanged(int row);
  void applyEnablingRules();
  void showExtensions();

  PageOptions& options_;
  QLineEdit* m_Text2;
  QLineEdit* m_Text3;
  QListWidget* m_List1;
  QPushButton* m_Command1;
  QPushButton* m_Command2;
  QPushButton* m_Command3;
  bool showing_ = false;  // the list is being filled from the options
};

}  // namespace mp3tohtml
