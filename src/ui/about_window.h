#pragma once

#include <QWidget>

class QLabel;

namespace mp3tohtml {

class Shell;

// The About window (`Form2`): no close box; " Close" leaves it (so does a close by the window
// manager). Destroyed when left.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AboutWindow(Shell& shell);

 signals:
  void left();  // the main window takes input again

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Shell& shell_;
  QLabel* m_chatClientLink;
  QLabel* m_homePageLink;
  QLabel* m_closeLink;
};

}  // namespace mp3tohtml
