/*
 * Lets the user edit a draft of the advanced options and hands it to the options in force only on
 * OK. The rows of control_table.h tie controls to their fields, so the window loops over them.
 * Input goes into draft_ first, and the check boxes are then ticked or enabled again from it; OK
 * works from the draft and reads no control back.
 */
#include "ui/advanced_options_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ports/messages.h"
#include "ui/advanced_options_window_layout.h"
#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

AdvancedOptionsWindow::AdvancedOptionsWindow(AdvancedOptions& inForce, Messages& messages)
    : inForce_(inForce), messages_(messages), draft_(inForce) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Advanced options"));
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kAdvancedOptionsWindowWidth, kAdvancedOptionsWindowHeight));
  buildControls(this, kAdvancedOptionsWindowLayout, twips);
  m_linkPrefix = findControl<QLineEdit>(this, kLinkPrefixText.name);
  // Runs before the signals are connected, so that filling in the controls writes nothing back to
  // the draft.
  showDraft();

  for (const FlagControl<AdvancedOptions>& flag : kAdvancedFlags) {
    // Unlike toggled, clicked stays silent when showFlags() calls setChecked: a tick shown only
    // because impliedOn holds never overwrites the draft's own flag, which shows again once
    // nothing implies it.
    connect(findControl<QCheckBox>(this, flag.name), &QCheckBox::clicked, this, [this, &flag](bool on) {
      draft_.set(flag.field, on);  // the click comes after the value changed
      applyEnablingRule();
    });
  }
  for (const ChoiceControl<AdvancedOptions>& choice : kPageStyleChoices) {
    connect(findControl<QRadioButton>(this, choice.name), &QRadioButton::toggled, this, [this, &choice](bool on) {
      // Choosing one button also toggles the other off, and that one has nothing to store.
      if (!on) return;
      draft_.choose(choice.turnOn);
      showFlags();
    });
  }
  connect(m_linkPrefix, &QLineEdit::textChanged, this,
          [this](const QString& text) { draft_.set(kLinkPrefixText.field, text.toStdString()); });
  connect(m_linkPrefix, &QLineEdit::returnPressed, this, &AdvancedOptionsWindow::onOk);
  connect(findControl<QPushButton>(this, kAdvancedOk), &QPushButton::clicked, this, &AdvancedOptionsWindow::onOk);
  connect(findControl<QPushButton>(this, kAdvancedCancel), &QPushButton::clicked, this, &AdvancedOptionsWindow::reject);
}

void AdvancedOptionsWindow::showDraft() {
  showFlags();
  for (const ChoiceControl<AdvancedOptions>& choice : kPageStyleChoices) {
    // Setting the matching button is enough: the exclusive group turns off the one the layout had
    // checked.
    if (choice.isOn(draft_.options())) findControl<QRadioButton>(this, choice.name)->setChecked(true);
  }
  m_linkPrefix->setText(QString::fromStdString(draft_.options().*kLinkPrefixText.field));
  m_linkPrefix->setCursorPosition(0);
}

void AdvancedOptionsWindow::showFlags() {
  for (const FlagControl<AdvancedOptions>& flag : kAdvancedFlags) {
    const bool implied = flag.impliedOn && flag.impliedOn(draft_.options());
    findControl<QCheckBox>(this, flag.name)->setChecked(implied || draft_.options().*flag.field);
  }
  applyEnablingRule();
}

void AdvancedOptionsWindow::applyEnablingRule() {
  for (const FlagControl<AdvancedOptions>& flag : kAdvancedFlags) {
    const bool implied = flag.impliedOn && flag.impliedOn(draft_.options());
    const bool takesInput = !flag.takesInput || flag.takesInput(draft_.options());
    findControl<QCheckBox>(this, flag.name)->setEnabled(!implied && takesInput);
  }
}

void AdvancedOptionsWindow::onOk() {
  if (const std::optional<std::string> refusal = draft_.accept(inForce_)) {
    messages_.notice(*refusal);
    m_linkPrefix->setFocus();
    return;
  }
  // This is QDialog's accept, not the draft's: it closes the window, which WA_DeleteOnClose then
  // deletes.
  accept();
}

}  // namespace mp3tohtml
