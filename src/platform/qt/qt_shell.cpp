#include "platform/qt/qt_shell.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

namespace mp3tohtml {

namespace {

// A file URL made from the path's bytes, so a name that is no valid UTF-8 still names its file.
// A doubled "/" (directory text ending in "/" joined with "/") is made single.
QUrl fileUrl(std::string_view path) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(path.size()));
  for (const char c : path) {
    if (c == '/' && bytes.endsWith('/')) continue;
    bytes.append(c);
  }
  return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace

void QtShell::openFile(std::string_view path) { QDesktopServices::openUrl(fileUrl(path)); }

void QtShell::openUrl(std::string_view url) {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace mp3tohtml
