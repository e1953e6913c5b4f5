#include "ui/page_texts_window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/page_texts_window_layout.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

PageTextsWindow::PageTextsWindow(PageTexts& texts) : texts_(texts) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Title Rename"));
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kPageTextsWindowWidth, kPageTextsWindowHeight));
  buildControls(this, kPageTextsWindowLayout, twips);

  const PageTexts defaults;
  for (const TextControl<PageTexts>& box : kPageTextBoxes) {
    auto* edit = findControl<QLineEdit>(this, box.name);
    edit->setText(QString::fromStdString(defaults.*box.field));
    if (box.field == &PageTexts::foot) edit->setCursorPosition(0);  // the one too long for its box
  }
  connect(findControl<QPushButton>(this, kPageTextsOk), &QPushButton::clicked, this, &PageTextsWindow::onOk);
}

void PageTextsWindow::onOk() {
  for (const TextControl<PageTexts>& box : kPageTextBoxes) {
    texts_.*box.field = findControl<QLineEdit>(this, box.name)->text().toStdString();
  }
  leaving_ = true;
  emit left();
  close();
}

void PageTextsWindow::closeEvent(QCloseEvent* event) {
  // The close box: the texts in force stay.
  if (!leaving_) emit left();
  event->accept();
}

}  // namespace mp3tohtml
