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

#include "ui/file_list_box.h"
#include "ui/wrapping_check_box.h"

namespace mp3tohtml {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QWidget* createControl(const ControlSpec& entry, QWidget* parent) {
  switch (entry.kind) {
    case ControlKind::label: {
      auto* label = new QLabel(text(entry.caption), parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      return label;
    }
    case ControlKind::textBox:
      return new QLineEdit(text(entry.caption), parent);
    case ControlKind::button:
      return new QPushButton(text(entry.caption), parent);
    case ControlKind::checkBox:
      if (entry.state & kWordWrap) return new WrappingCheckBox(text(entry.caption), parent);
      return new QCheckBox(text(entry.caption), parent);
    case ControlKind::optionButton:
      return new QRadioButton(text(entry.caption), parent);
    case ControlKind::frame: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::NoFrame);
      return frame;
    }
    case ControlKind::fileList:
      return new FileListBox(parent);
    case ControlKind::listBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::MultiSelection);
      return list;
    }
    case ControlKind::line: {
      auto* line = new QFrame(parent);
      line->setFrameShape(entry.width > 0 ? QFrame::HLine : QFrame::VLine);
      line->setFrameShadow(QFrame::Plain);
      line->setLineWidth(1);
      return line;
    }
  }
  return nullptr;
}

// A line spans both of its end points and is one pixel thick.
QRect lineGeometry(const ControlSpec& entry, const Twips& twips) {
  const QRect box = twips.rect(entry.left, entry.top, entry.width, entry.height);
  return QRect(box.left(), box.top(), box.width() + 1, box.height() + 1);
}

bool isLightweight(ControlKind kind) {
  return kind == ControlKind::label || kind == ControlKind::line || kind == ControlKind::frame;
}

}  // namespace

void buildControls(QWidget* client, std::span<const ControlSpec> table, const Twips& twips) {
  QHash<QString, QWidget*> containers;
  QHash<QWidget*, QButtonGroup*> groups;
  containers.insert(QString(), client);
  for (const ControlSpec& entry : table) {
    QWidget* parent = containers.value(text(entry.parent), client);
    QWidget* control = createControl(entry, parent);
    control->setObjectName(text(entry.name));
    control->setToolTip(text(entry.tooltip));
    control->setGeometry(entry.kind == ControlKind::line ? lineGeometry(entry, twips)
                                                         : twips.rect(entry.left, entry.top, entry.width, entry.height));
    control->setEnabled(!(entry.state & kDisabled));
    if (entry.state & kHidden) control->setVisible(false);
    if (entry.kind == ControlKind::frame) containers.insert(text(entry.name), control);
    if (entry.kind == ControlKind::optionButton) {
      QButtonGroup*& group = groups[parent];
      if (!group) group = new QButtonGroup(parent);
      group->addButton(static_cast<QAbstractButton*>(control));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
      button->setChecked(entry.state & kChecked);
    }
  }
  // Lowered from the last row to the first, so the lightweight ones keep their order among themselves.
  for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
    if (!isLightweight(entry->kind)) continue;
    if (QWidget* control = client->findChild<QWidget*>(text(entry->name))) control->lower();
  }
}

}  // namespace mp3tohtml
