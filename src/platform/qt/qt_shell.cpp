#include "platform/qt/qt_shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/posix/watched_start.h"

namespace mp3tohtml {

namespace {

// Long enough for xdg-open to find no program, or for a browser to refuse to run as root; an
// opener that hands the file on returns sooner, one that runs the program itself is left running.
constexpr std::chrono::milliseconds kGivingUpTime{2000};

}  // namespace

bool QtShell::openFile(std::string_view path) {
  // The path's own bytes, so a name that is no valid UTF-8 still names its file; a doubled "/"
  // (a directory ending in "/" joined with "/") made single.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  const std::string argument = error ? std::string(path) : absolute.lexically_normal().string();
  return startWatched({"xdg-open", argument}, kGivingUpTime) == StartOutcome::running;
}

void QtShell::openUrl(std::string_view url) {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace mp3tohtml
