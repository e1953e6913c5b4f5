#pragma once

#include <QWidget>

#include "app/advanced_controls.h"
#include "options/advanced_options.h"

class QLineEdit;
class QPushButton;

namespace mp3tohtml {

class NoticeBox;

// `Form5`, the advanced options window: shows a draft of the options in force; "OK" (or Return
// in the prefix box) stores it, or with a prefix no link can start with says why and stays open;
// "Cancel", Escape and the close box drop it. Destroyed when left.
class Form5 : public QWidget {
  Q_OBJECT

 public:
  Form5(AdvancedOptions& inForce, NoticeBox& notices);

 signals:
  void left();  // the main window takes input again

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void onCheckBoxClicked(const AdvancedFlagControl& flag, bool on);
  void onOk();
  void showControls();
  void applyEnablingRule();

  AdvancedOptions& inForce_;
  NoticeBox& notices_;
  AdvancedControls controls_;
  QLineEdit* m_txtLinkPrefix;
  QPushButton* m_cmdOk;
  QPushButton* m_cmdCancel;
};

}  // namespace mp3tohtml
