#include "platform/qt/qt_shell.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace mp3tohtml {

void QtShell::openFile(std::string_view path) {
  // The path is bytes as the directory holds them; a doubled "/" after the directory is cleaned.
  const QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(name)));
}

void QtShell::openUrl(std::string_view url) {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace mp3tohtml
