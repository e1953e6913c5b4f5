#include "platform/qt/qt_messages.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace mp3tohtml {

namespace {

const QString kCaption = QStringLiteral("MP3 to HTML generator");

}  // namespace

void QtMessages::unexpectedError(std::string_view reason) {
  QMessageBox box(QMessageBox::NoIcon, kCaption, QStringLiteral("Unexpected Error"), QMessageBox::Ok, owner_);
  box.setObjectName(QStringLiteral("UnexpectedError"));
  box.setTextFormat(Qt::PlainText);
  // Under the fixed text, the path and cause, so the user can do something about it.
  box.setInformativeText(QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())));
  // Qt reads the informative text as markup when it looks like some, and a path may; wrapped, a
  // path would break at every "/" of a box only as wide as "Unexpected Error".
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
  }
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
