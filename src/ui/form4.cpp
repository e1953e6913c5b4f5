/*
 * Edits a PageOptions in place: input goes straight through options_, so there is no draft to
 * commit or drop. Tables tie a control's name to a field or a choice; the constructor wires each
 * row, and showOptions walks the same tables the other way. The names must match the object names
 * buildControls gives, since findChild looks them up. The extension list is instead refilled whole
 * after each change, with showing_ muting its handlers meanwhile.
 */
#include "ui/form4.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/extension_commands.h"
#include "app/option_controls.h"
#include "ui/control_builder.h"
#include "ui/form4_layout.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString qtName(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }
QString qtText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Form4::Form4(PageOptions& options) : options_(options) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Options"));
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kForm4Width, kForm4Height));
  buildControls(this, kForm4Layout, twips);

  m_Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  m_Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  m_List1 = findChild<QListWidget*>(QStringLiteral("List1"));
  m_Command1 = findChild<QPushButton*>(QStringLiteral("Command1"));
  m_Command2 = findChild<QPushButton*>(QStringLiteral("Command2"));
  m_Command3 = findChild<QPushButton*>(QStringLiteral("Command3"));
  m_Text2->setMaxLength(1);
  findChild<QLineEdit*>(QStringLiteral("Text1"))->setCursorPosition(0);

  // The lambdas keep a reference to the table row, not a copy, so the tables must outlive the
  // window.
  for (const FlagControl& flag : kFlagControls) {
    connect(findChild<QCheckBox*>(qtName(flag.name)), &QCheckBox::clicked, this,
            [this, &flag](bool on) { onCheckBoxClicked(flag, on); });
  }
  for (const ChoiceControl& choice : kChoiceControls) {
    // toggled fires for the button going off as well as the one going on; acting on "on" alone
    // applies one choice per change.
    connect(findChild<QRadioButton*>(qtName(choice.name)), &QRadioButton::toggled, this, [this, &choice](bool on) {
      if (on) choice.turnOn(options_);
    });
  }
  for (const TextControl& box : kTextControls) {
    connect(findChild<QLineEdit*>(qtName(box.name)), &QLineEdit::textChanged, this,
            [this, &box](const QString& text) { options_.*box.field = text.toStdString(); });
  }
  connect(m_Command2, &QPushButton::clicked, this, &Form4::onAdd);
  connect(m_Command3, &QPushButton::clicked, this, &Form4::onRemove);
  connect(m_Command1, &QPushButton::clicked, this, &Form4::onOk);
  connect(m_List1, &QListWidget::itemSelectionChanged, this, &Form4::onExtensionSelectionChanged);
  connect(m_List1, &QListWidget::currentRowChanged, this, &Form4::onExtensionCurrentChanged);
  // The handlers are already connected here, so filling a text box or turning on a radio button
  // writes back the value just read from options_. Check boxes use clicked, which setChecked does
  // not emit.
  showOptions();
}

void Form4::showOptions() {
  for (const FlagControl& flag : kFlagControls) {
    findChild<QCheckBox*>(qtName(flag.name))->setChecked(options_.*flag.field);
  }
  for (const ChoiceControl& choice : kChoiceControls) {
    if (choice.isOn(options_)) findChild<QRadioButton*>(qtName(choice.name))->setChecked(true);
  }
  for (const TextControl& box : kTextControls) {
    QLineEdit* edit = findChild<QLineEdit*>(qtName(box.name));
    // An unchanged box is skipped, which leaves its cursor where it was.
    if (edit->text() == qtText(options_.*box.field)) continue;
    edit->setText(qtText(options_.*box.field));
    edit->setCursorPosition(0);
  }
  showExtensions();
  applyEnablingRules();
}

void Form4::showExtensions() {
  // clear() and the inserts emit selection and current-row signals. Unmuted, they would overwrite
  // the selected flags and the current row in options_ while these are being read.
  showing_ = true;
  m_List1->clear();
  const MarkedExtensions& list = options_.markedExtensions;
  for (const MarkedExtension& entry : list.entries) {
    auto* item = new QListWidgetItem(qtText(entry.text), m_List1);
    item->setSelected(entry.selected);
  }
  const QModelIndex current = list.current >= 0 ? m_List1->model()->index(list.current, 0) : QModelIndex();
  // NoUpdate moves the current row without touching the selection; the two are stored separately,
  // and a current of -1 means no row.
  m_List1->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  showing_ = false;
}

void Form4::applyEnablingRules() {
  for (const EnablingRule& rule : kEnablingRules) {
    for (const std::string_view name : rule.follows) {
      // The state comes from the options and the control's name, not from the rule, so a control
      // listed under several rules gets the same answer each time.
      findChild<QWidget*>(qtName(name))->setEnabled(controlEnabled(options_, name));
    }
  }
}

void Form4::onCheckBoxClicked(const FlagControl& flag, bool on) {
  options_.*flag.field = on;  // the click comes after the value changed
  applyEnablingRules();
}

void Form4::onAdd() {
  addExtension(options_.markedExtensions, m_Text3->text().toStdString());
  showExtensions();
  m_Text3->clear();
}

void Form4::onRemove() {
  removeCurrentExtension(options_.markedExtensions);
  showExtensions();
}

void Form4::onOk() {
  emit left();
  // hide() rather than close(), as closeEvent would emit left() a second time.
  hide();
}

void Form4::closeEvent(QCloseEvent* event) {
  // The close box keeps every value, as "OK" does.
  emit left();
  event->accept();
}

void Form4::onExtensionSelectionChanged() {
  if (showing_) return;
  std::vector<MarkedExtension>& entries = options_.markedExtensions.entries;
  // Rows and entries pair up by position; the double bound keeps the index valid if the counts
  // differ.
  for (int row = 0; row < m_List1->count() && row < static_cast<int>(entries.size()); ++row) {
    entries[static_cast<std::size_t>(row)].selected = m_List1->item(row)->isSelected();
  }
}

void Form4::onExtensionCurrentChanged(int row) {
  if (showing_) return;
  options_.markedExtensions.current = row;
}

}  // namespace mp3tohtml
