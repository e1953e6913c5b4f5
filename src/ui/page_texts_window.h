#pragma once

#include <QWidget>

#include "options/page_texts.h"

namespace mp3tohtml {

// The page texts window (`Form3`). Opens with the default texts every time; "Ok" copies the
// boxes into the texts in force, the close box leaves them as they are. Either way it is destroyed.
class PageTextsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PageTextsWindow(PageTexts& texts);

 signals:
  void left();  // the main window takes input again

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void onOk();

  PageTexts& texts_;
  bool leaving_ = false;
};

}  // namespace mp3tohtml
