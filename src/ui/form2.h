#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace mp3tohtml {

class Shell;

// `Form2`, the About window: no close box; " Close" leaves it (so does a close by the window
// manager). Destroyed when left.
class Form2 : public QWidget {
  Q_OBJECT

 public:
  explicit Form2(Shell& shell);

 signals:
  void left();  // the main window takes input again

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Shell& shell_;
  QLabel* m_Label1;
  QLabel* m_Label2;
  QLabel* m_Label3;
  QLabel* m_Label4;
  QLabel* m_Label5;
  QLineEdit* m_Text1;
};

}  // namespace mp3tohtml
