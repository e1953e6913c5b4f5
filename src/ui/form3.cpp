/*
 * Fills three boxes from a default-built PageTexts and, on the button, copies them back through
 * the texts_ reference. Either way out emits left() once: onOk sets leaving_ before its close(),
 * so the closeEvent that follows does not emit it again.
 */
#include "ui/form3.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/control_builder.h"
#include "ui/form3_layout.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

Form3::Form3(PageTexts& texts) : texts_(texts) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Title Rename"));
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kForm3Width, kForm3Height));
  buildControls(this, kForm3Layout, twips);
  m_Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  m_Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  m_Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  m_Command1 = findChild<QPushButton*>(QStringLiteral("Command1"));

  // A fresh PageTexts supplies the boxes and texts_ is not read, so pressing the button without
  // typing puts the defaults back in force.
  const PageTexts defaults;
  m_Text1->setText(QString::fromStdString(defaults.title));
  m_Text2->setText(QString::fromStdString(defaults.head));
  m_Text3->setText(QString::fromStdString(defaults.foot));
  m_Text3->setCursorPosition(0);
  connect(m_Command1, &QPushButton::clicked, this, &Form3::onOk);
}

void Form3::onOk() {
  texts_.title = m_Text1->text().toStdString();
  texts_.head = m_Text2->text().toStdString();
  texts_.foot = m_Text3->text().toStdString();
  leaving_ = true;
  emit left();
  close();
}

void Form3::closeEvent(QCloseEvent* event) {
  // The close box: the texts in force stay.
  if (!leaving_) emit left();
  event->accept();
}

}  // namespace mp3tohtml
