#pragma once

#include <QCheckBox>

namespace mp3tohtml {

// A check box whose caption wraps over the lines of its box; the whole box takes the click.
class WrappingCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
};

}  // namespace mp3tohtml
