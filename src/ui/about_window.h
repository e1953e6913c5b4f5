#pragma once

#include <QDialog>

class QLabel;

namespace mp3tohtml {

class Shell;

// The About window (`Form2`): no close box; " Close", Escape and a close by the window manager
// leave it. Destroyed when left.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit AboutWindow(Shell& shell);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Shell& shell_;
  QLabel* m_chatClientLink;
  QLabel* m_homePageLink;
  QLabel* m_closeLink;
};

}  // namespace mp3tohtml
