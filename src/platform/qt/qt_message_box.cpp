#include "platform/qt/qt_message_box.h"

#include <QMessageBox>

namespace mp3tohtml {

void QtMessageBox::unexpectedError(std::string_view reason) {
  (void)reason;  // the window shows the one fixed text; the reason is for the command line
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("MP3 to HTML generator"), QStringLiteral("Unexpected Error"),
                  QMessageBox::Ok, owner_);
  box.setObjectName(QStringLiteral("UnexpectedError"));
  box.exec();
}

}  // namespace mp3tohtml
