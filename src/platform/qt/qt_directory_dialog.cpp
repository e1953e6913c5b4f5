#include "platform/qt/qt_directory_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace mp3tohtml {

namespace {

std::string bytesOf(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

void QtDirectoryDialog::configure(QFileDialog& dialog) const {
  dialog.setObjectName(QStringLiteral("cdmain"));
  dialog.setWindowTitle(QStringLiteral("Select A File Inside the Desired Directory"));
  // Qt's own dialog: no desktop portal that could fail it again and again.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name that does not exist is accepted: only its directory matters.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("dir (*)"));
  if (lastFullName_.isEmpty()) return;
  const QFileInfo last(lastFullName_);
  dialog.setDirectory(last.absolutePath());
  dialog.selectFile(last.fileName());
}

std::optional<ChosenFile> QtDirectoryDialog::chooseFileInDirectory() {
  QFileDialog dialog(owner_);
  configure(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  lastFullName_ = chosen.front();
  const QFileInfo info(lastFullName_);
  return ChosenFile{bytesOf(lastFullName_), bytesOf(info.fileName())};
}

}  // namespace mp3tohtml
