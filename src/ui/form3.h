#pragma once

#include <QWidget>

#include "options/page_texts.h"

class QLineEdit;
class QPushButton;

namespace mp3tohtml {

// `Form3`, the page texts window. Opens with the default texts every time; "Ok" copies the boxes
// into the texts in force, the close box leaves them as they are. Either way it is destroyed.
class Form3 : public QWidget {
  Q_OBJECT

 public:
  explicit Form3(PageTexts& texts);

 signals:
  void left();  // the main window takes input again

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void onOk();

  PageTexts& texts_;
  QLineEdit* m_Text1;
  QLineEdit* m_Text2;
  QLineEdit* m_Text3;
  QPushButton* m_Command1;
  bool leaving_ = false;
};

}  // namespace mp3tohtml
