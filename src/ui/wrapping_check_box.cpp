/*
 * Lets the style draw the indicator but draws the caption itself, since QCheckBox does not wrap
 * its text.
 */
#include "ui/wrapping_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace mp3tohtml {

void WrappingCheckBox::paintEvent(QPaintEvent* event) {
  (void)event;
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  QStyleOptionButton indicator = option;
  indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
  painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

  // QRect::right() is left + width - 1, hence the + 1: a 13 pixel indicator at 0 ends at 12, and
  // the spacing starts at 13.
  const int textLeft =
      indicator.rect.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
  const QRect textRect(textLeft, 0, width() - textLeft, height());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

// The default area follows the indicator and a one-line caption, which would miss wrapped lines.
bool WrappingCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace mp3tohtml
