/*
 * Shows a text in a modal box with a single OK button and returns once the user has closed it.
 */
#include "platform/qt/qt_notice_box.h"

#include <QApplication>
#include <QMessageBox>

namespace mp3tohtml {

void QtNoticeBox::notice(std::string_view text) {
  // The length is passed along because a string_view need not end in a null.
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("MP3 to HTML generator"),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName(QStringLiteral("Notice"));
  box.setTextFormat(Qt::PlainText);  // paths and names are never markup
  box.exec();
}

}  // namespace mp3tohtml
