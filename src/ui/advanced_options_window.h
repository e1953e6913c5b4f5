#pragma once

#include <QDialog>

#include "app/advanced_options_draft.h"
#include "options/advanced_options.h"

class QLineEdit;

namespace mp3tohtml {

class Messages;

// The advanced options window (`Form5`): shows a draft of the options in force; "OK" (or Return
// in the prefix box) stores it, or with a prefix no link can start with says why and stays open;
// "Cancel", Escape and the close box drop it. Destroyed when left.
class AdvancedOptionsWindow : public QDialog {
  Q_OBJECT

 public:
  AdvancedOptionsWindow(AdvancedOptions& inForce, Messages& messages);

 private:
  void onOk();
  void showDraft();
  void showFlags();
  void applyEnablingRule();

  AdvancedOptions& inForce_;
  Messages& messages_;
  AdvancedOptionsDraft draft_;
  QLineEdit* m_linkPrefix;
};

}  // namespace mp3tohtml
