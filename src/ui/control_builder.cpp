/*
 * Turns a layout table into live Qt widgets. A first pass over the rows creates each control in
 * its container, then applies name, tooltip, place and state, and gathers option buttons into a
 * group per container. A second pass, which needs all the controls in place, settles which lie
 * underneath. Qt's parent links own everything made here, so nothing is handed back: callers look
 * controls up by name.
 */
#include "ui/control_builder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/file_list_box.h"

namespace mp3tohtml {

namespace {

// A check box whose caption wraps over the lines of its box; the whole box takes the click.
class WrappingCheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // The style draws only the indicator; the caption is drawn by hand to get word wrap.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    // QRect::right() is the last pixel inside, hence the + 1: an indicator over pixels 0 to 12
    // with a spacing of 6 puts the text at 12 + 1 + 6 = 19.
    const int textLeft =
        indicator.rect.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const QRect textRect(textLeft, 0, width() - textLeft, height());
    // Plain drawText knows nothing of the widget's state, so the greyed colour of a disabled box
    // is picked here.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
  }

  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QWidget* createControl(const LayoutRow& entry, QWidget* parent) {
  switch (entry.kind) {
    case ControlKind::label: {
      auto* label = new QLabel(qtText(entry.caption), parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      return label;
    }
    case ControlKind::textBox: return new QLineEdit(qtText(entry.caption), parent);
    case ControlKind::button: {
      auto* button = new QPushButton(qtText(entry.caption), parent);
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::checkBox:
      if (entry.state & kWordWrap) return new WrappingCheckBox(qtText(entry.caption), parent);
      return new QCheckBox(qtText(entry.caption), parent);
    case ControlKind::optionButton: return new QRadioButton(qtText(entry.caption), parent);
    case ControlKind::frame: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::NoFrame);
      return frame;
    }
    case ControlKind::fileList: return new FileListBox(parent);
    case ControlKind::listBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::MultiSelection);
      return list;
    }
    case ControlKind::line: {
      auto* line = new QFrame(parent);
      // A row's width alone decides the direction: a vertical line must have width 0.
      line->setFrameShape(entry.width > 0 ? QFrame::HLine : QFrame::VLine);
      line->setFrameShadow(QFrame::Plain);
      line->setLineWidth(1);
      return line;
    }
  }
  // buildControls uses the result at once, so a new kind needs its own case above.
  return nullptr;
}

// A line spans both of its end points and is one pixel thick.
QRect lineGeometry(const LayoutRow& entry, const Twips& twips) {
  // A horizontal line of 100 by 0 pixels becomes 101 by 1; without the added pixel its height of 0
  // would show nothing.
  const QRect box = twips.rect(entry.left, entry.top, entry.width, entry.height);
  return QRect(box.left(), box.top(), box.width() + 1, box.height() + 1);
}

bool isLightweight(ControlKind kind) {
  return kind == ControlKind::label || kind == ControlKind::line || kind == ControlKind::frame;
}

}  // namespace

void buildControls(QWidget* client, std::span<const LayoutRow> table, const Twips& twips) {
  QHash<QString, QWidget*> containers;
  QHash<QWidget*, QButtonGroup*> groups;
  containers.insert(QString(), client);
  for (const LayoutRow& entry : table) {
    // Only frames already built are found here, and an unknown name falls back to the client, so a
    // frame's row must come before the rows inside it.
    QWidget* parent = containers.value(qtText(entry.parent), client);
    QWidget* control = createControl(entry, parent);
    control->setObjectName(qtText(entry.name));
    control->setToolTip(qtText(entry.tooltip));
    control->setGeometry(entry.kind == ControlKind::line
                             ? lineGeometry(entry, twips)
                             : twips.rect(entry.left, entry.top, entry.width, entry.height));
    control->setEnabled(!(entry.state & kDisabled));
    if (entry.state & kHidden) control->setVisible(false);
    if (entry.kind == ControlKind::frame) containers.insert(qtText(entry.name), control);
    if (entry.kind == ControlKind::optionButton) {
      // The reference lets the first option button of a container store the new group in the hash,
      // where the next ones find it.
      QButtonGroup*& group = groups[parent];
      if (!group) group = new QButtonGroup(parent);
      group->addButton(static_cast<QAbstractButton*>(control));
    }
    // Push buttons are not checkable and are passed over; of two option buttons in one group
    // marked kChecked, the later row wins.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
      button->setChecked(entry.state & kChecked);
    }
  }
  // Lowered from the last row to the first, so the lightweight ones keep their order among themselves.
  for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
    if (!isLightweight(entry->kind)) continue;
    // Each lower() goes beneath all siblings, so of three labels the first row's, lowered last,
    // ends at the bottom. The lookup is by name, so names must be unique within a table.
    if (QWidget* control = client->findChild<QWidget*>(qtText(entry->name))) control->lower();
  }
}

}  // namespace mp3tohtml
