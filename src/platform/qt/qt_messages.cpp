#include "platform/qt/qt_messages.h"

#include <QApplication>
#include <QMessageBox>

namespace mp3tohtml {

namespace {

const QString kCaption = QStringLiteral("MP3 to HTML generator");

}  // namespace

void QtMessages::unexpectedError(std::string_view reason) {
  (void)reason;  // the window shows the one fixed text; the reason is for the command line
  QMessageBox box(QMessageBox::NoIcon, kCaption, QStringLiteral("Unexpected Error"), QMessageBox::Ok, owner_);
  box.setObjectName(QStringLiteral("UnexpectedError"));
  box.exec();
}

void QtMessages::notice(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, kCaption, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("Notice"));
  box.setTextFormat(Qt::PlainText);  // paths and names are never markup
  box.exec();
}

}  // namespace mp3tohtml
