/*
 * Edits the page options in place: a change to a control goes straight into options_, so accept
 * has nothing left to store and closing undoes nothing. Tables pair control names with option
 * fields; the constructor connects the controls from them, and showOptions copies the fields back
 * into the controls. The extension list has handlers of its own, which do nothing while
 * showExtensions refills it. After a check box click or a reload, applyEnablingRules decides which
 * controls take input.
 */
#include "ui/options_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/extension_commands.h"
#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/options_window_layout.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

QString fromText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OptionsWindow::OptionsWindow(PageOptions& options, int& currentExtension)
    : options_(options), currentExtension_(currentExtension) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Options"));
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kOptionsWindowWidth, kOptionsWindowHeight));
  buildControls(this, kOptionsWindowLayout, twips);

  m_typedExtension = findControl<QLineEdit>(this, kExtensionControls.typed);
  m_extensions = findControl<QListWidget>(this, kExtensionControls.list);
  findControl<QLineEdit>(this, kLinkMarkBox.name)->setMaxLength(1);
  findControl<QLineEdit>(this, kMarqueeTextBox.name)->setCursorPosition(0);

  // The lambdas keep references to the table entries, not to loop copies, so they stay valid after
  // the loop.
  for (const FlagControl<PageOptions>& flag : kOptionFlags) {
    connect(findControl<QCheckBox>(this, flag.name), &QCheckBox::clicked, this, [this, &flag](bool on) {
      options_.*flag.field = on;  // the click comes after the value changed
      applyEnablingRules();
    });
  }
  for (const ChoiceControl<PageOptions>& choice : kOptionChoices) {
    // toggled fires for the button going off as well: moving from A to B gives false from A, which
    // is ignored, and true from B, which sets the option.
    connect(findControl<QRadioButton>(this, choice.name), &QRadioButton::toggled, this, [this, &choice](bool on) {
      if (on) choice.turnOn(options_);
    });
  }
  for (const TextControl<PageOptions>& box : kOptionTexts) {
    connect(findControl<QLineEdit>(this, box.name), &QLineEdit::textChanged, this,
            [this, &box](const QString& text) { options_.*box.field = text.toStdString(); });
  }
  connect(findControl<QPushButton>(this, kExtensionControls.add), &QPushButton::clicked, this, &OptionsWindow::onAdd);
  connect(findControl<QPushButton>(this, kExtensionControls.remove), &QPushButton::clicked, this,
          &OptionsWindow::onRemove);
  connect(findControl<QPushButton>(this, kOptionsOk), &QPushButton::clicked, this, &OptionsWindow::accept);
  connect(m_extensions, &QListWidget::itemSelectionChanged, this, &OptionsWindow::onExtensionSelectionChanged);
  connect(m_extensions, &QListWidget::currentRowChanged, this, &OptionsWindow::onExtensionCurrentChanged);
  showOptions();
}

void OptionsWindow::showOptions() {
  for (const FlagControl<PageOptions>& flag : kOptionFlags) {
    findControl<QCheckBox>(this, flag.name)->setChecked(options_.*flag.field);
  }
  for (const ChoiceControl<PageOptions>& choice : kOptionChoices) {
    if (choice.isOn(options_)) findControl<QRadioButton>(this, choice.name)->setChecked(true);
  }
  for (const TextControl<PageOptions>& box : kOptionTexts) {
    QLineEdit* edit = findControl<QLineEdit>(this, box.name);
    if (edit->text() == fromText(options_.*box.field)) continue;
    edit->setText(fromText(options_.*box.field));
    edit->setCursorPosition(0);
  }
  showExtensions();
  applyEnablingRules();
}

void OptionsWindow::showExtensions() {
  // Set before clear(): with row 2 current, clear() reports row -1, and onExtensionCurrentChanged
  // would store that in currentExtension_ before it is read below.
  showing_ = true;
  m_extensions->clear();
  const MarkedExtensions& list = options_.markedExtensions;
  for (const MarkedExtension& entry : list.entries) {
    auto* item = new QListWidgetItem(fromText(entry.text), m_extensions);
    // Selecting works only once the item belongs to the list, which the constructor call above has
    // seen to.
    item->setSelected(entry.selected);
  }
  const QModelIndex current =
      currentExtension_ >= 0 ? m_extensions->model()->index(currentExtension_, 0) : QModelIndex();
  // NoUpdate moves the current entry without touching the selection just restored. A negative or
  // too large row gives an invalid index and so no current entry.
  m_extensions->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  showing_ = false;
}

void OptionsWindow::applyEnablingRules() {
  const auto follow = [this](std::string_view name, TakesInput<PageOptions> takesInput) {
    // An empty rule leaves the control as it was built.
    if (takesInput) findControl<QWidget>(this, name)->setEnabled(takesInput(options_));
  };
  for (const FlagControl<PageOptions>& flag : kOptionFlags) follow(flag.name, flag.takesInput);
  for (const ChoiceControl<PageOptions>& choice : kOptionChoices) follow(choice.name, choice.takesInput);
  for (const TextControl<PageOptions>& box : kOptionTexts) follow(box.name, box.takesInput);
  for (const std::string_view name :
       {kExtensionControls.list, kExtensionControls.typed, kExtensionControls.add, kExtensionControls.remove}) {
    follow(name, kExtensionsTakeInput);
  }
}

void OptionsWindow::onAdd() {
  // The options change first and the list is rebuilt from them, so rows and entries stay in step.
  addExtension(options_.markedExtensions, m_typedExtension->text().toStdString());
  showExtensions();
  m_typedExtension->clear();
}

void OptionsWindow::onRemove() {
  removeCurrentExtension(options_.markedExtensions, currentExtension_);
  showExtensions();
}

void OptionsWindow::onExtensionSelectionChanged() {
  if (showing_) return;
  std::vector<MarkedExtension>& entries = options_.markedExtensions.entries;
  // The signal names no rows, so the whole selection is copied: with rows 0 and 2 of three
  // selected, the flags become true, false, true. Row i stands for entry i, as showExtensions
  // filled them.
  for (int row = 0; row < m_extensions->count() && row < static_cast<int>(entries.size()); ++row) {
    entries[static_cast<std::size_t>(row)].selected = m_extensions->item(row)->isSelected();
  }
}

void OptionsWindow::onExtensionCurrentChanged(int row) {
  if (showing_) return;
  // Writes through the reference handed to the constructor, so the row outlives this window; -1
  // means no current entry.
  currentExtension_ = row;
}

}  // namespace mp3tohtml
