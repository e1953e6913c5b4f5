#pragma once

#include <QDialog>

#include "options/page_texts.h"

namespace mp3tohtml {

// The page texts window (`Form3`). Opens with the default texts every time; "Ok" copies the
// boxes into the texts in force, the close box and Escape leave them as they are. Either way it
// is destroyed.
class PageTextsWindow : public QDialog {
  Q_OBJECT

 public:
  explicit PageTextsWindow(PageTexts& texts);

  void accept() override;

 private:
  PageTexts& texts_;
};

}  // namespace mp3tohtml
