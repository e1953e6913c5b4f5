/*
 * Edits a draft of the advanced options, held in controls_, and touches inForce_ only when onOk
 * has the draft accepted. Check box clicks and typing update the draft at once, so onOk has
 * nothing to collect from the widgets. Every way out runs through close(), and closeEvent is the
 * one place that emits left().
 */
#include "ui/form5.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ports/notice_box.h"
#include "ui/control_builder.h"
#include "ui/form5_layout.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

QString qtName(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }

}  // namespace

Form5::Form5(AdvancedOptions& inForce, NoticeBox& notices)
    : inForce_(inForce), notices_(notices), controls_(inForce) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Advanced options"));
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kForm5Width, kForm5Height));
  buildControls(this, kForm5Layout, twips);
  m_txtLinkPrefix = findChild<QLineEdit*>(qtName(kLinkPrefixControl));
  m_cmdOk = findChild<QPushButton*>(QStringLiteral("cmdOk"));
  m_cmdCancel = findChild<QPushButton*>(QStringLiteral("cmdCancel"));
  // Filling the widgets before connecting them means the first setText does not come back as an
  // edit of the draft.
  showControls();

  for (const AdvancedFlagControl& flag : kAdvancedFlagControls) {
    connect(findChild<QCheckBox*>(qtName(flag.name)), &QCheckBox::clicked, this,
            [this, &flag](bool on) { onCheckBoxClicked(flag, on); });
  }
  connect(m_txtLinkPrefix, &QLineEdit::textChanged, this,
          [this](const QString& text) { controls_.setLinkPrefix(text.toStdString()); });
  connect(m_txtLinkPrefix, &QLineEdit::returnPressed, this, &Form5::onOk);
  connect(m_cmdOk, &QPushButton::clicked, this, &Form5::onOk);
  connect(m_cmdCancel, &QPushButton::clicked, this, &Form5::close);
}

void Form5::showControls() {
  for (const AdvancedFlagControl& flag : kAdvancedFlagControls) {
    findChild<QCheckBox*>(qtName(flag.name))->setChecked(controls_.flag(flag));
  }
  m_txtLinkPrefix->setText(QString::fromStdString(controls_.draft().linkPrefix));
  m_txtLinkPrefix->setCursorPosition(0);
  applyEnablingRule();
}

void Form5::applyEnablingRule() {
  for (const AdvancedFlagControl& flag : kAdvancedFlagControls) {
    // Each box is looked at again after any click, since one flag may decide whether another can
    // be used.
    findChild<QCheckBox*>(qtName(flag.name))->setEnabled(controls_.enabled(flag.name));
  }
}

void Form5::onCheckBoxClicked(const AdvancedFlagControl& flag, bool on) {
  controls_.setFlag(flag, on);  // the click comes after the value changed
  applyEnablingRule();
}

void Form5::onOk() {
  // An empty result means the draft was taken. Otherwise the text says why not, and the window
  // stays open with the draft intact and the focus in the prefix box.
  if (const std::optional<std::string_view> refusal = controls_.accept(inForce_)) {
    notices_.notice(*refusal);
    m_txtLinkPrefix->setFocus();
    return;
  }
  close();
}

void Form5::keyPressEvent(QKeyEvent* event) {
  // A plain QWidget does not close on Escape as a QDialog does, so the key is handled here; other
  // keys go on to the base class.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Form5::closeEvent(QCloseEvent* event) {
  // "OK" has stored the draft by now; "Cancel" and the close box drop it.
  emit left();
  event->accept();
}

}  // namespace mp3tohtml
