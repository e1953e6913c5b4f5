/*
 * Fills a dialog's boxes from a default-constructed PageTexts and copies them into the caller's
 * object only in accept(), so that object must outlive the window.
 */
#include "ui/page_texts_window.h"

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
  // Closing deletes the window, so it must be created with new and not used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::tool, twips.size(kPageTextsWindowWidth, kPageTextsWindowHeight));
  buildControls(this, kPageTextsWindowLayout, twips);

  // Shown instead of texts_, so "Ok" on an untouched window puts the defaults back in force.
  const PageTexts defaults;
  for (const TextControl<PageTexts>& box : kPageTextBoxes) {
    auto* edit = findControl<QLineEdit>(this, box.name);
    edit->setText(QString::fromStdString(defaults.*box.field));
    if (box.field == &PageTexts::foot) edit->setCursorPosition(0);  // the one too long for its box
  }
  connect(findControl<QPushButton>(this, kPageTextsOk), &QPushButton::clicked, this, &PageTextsWindow::accept);
}

void PageTextsWindow::accept() {
  for (const TextControl<PageTexts>& box : kPageTextBoxes) {
    texts_.*box.field = findControl<QLineEdit>(this, box.name)->text().toStdString();
  }
  QDialog::accept();
}

}  // namespace mp3tohtml
