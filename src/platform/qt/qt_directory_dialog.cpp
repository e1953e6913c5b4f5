#include "platform/qt/qt_directory_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>

namespace mp3tohtml {

namespace {

// Set on the dialog when it was left by choosing the directory shown rather than a file in it.
constexpr const char* kChosenDirectory = "chosenDirectory";

std::string bytesOf(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The directory as a full name minus an empty file name: with its trailing "/".
QString withSeparator(const QString& directory) {
  return directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
}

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
  // A directory holding only directories (a library's top) has no file to pick: the directory
  // shown can be taken as it is, by mouse or by Alt+C.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* here = new QPushButton(QStringLiteral("&Choose This Directory"), &dialog);
    here->setObjectName(QStringLiteral("chooseDirectory"));
    here->setToolTip(QStringLiteral("List the directory shown, without picking a file in it"));
    here->setAutoDefault(false);
    // A row of its own under the dialog's buttons, whose column is as wide as "Cancel".
    grid->addWidget(here, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignRight);
    QObject::connect(here, &QPushButton::clicked, &dialog, [&dialog] {
      dialog.setProperty(kChosenDirectory, dialog.directory().absolutePath());
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);  // past the file name checks of accept()
    });
  }
  if (lastFullName_.isEmpty()) return;
  const QFileInfo last(lastFullName_);
  dialog.setDirectory(last.absolutePath());
  if (!last.fileName().isEmpty()) dialog.selectFile(last.fileName());
}

std::optional<ChosenFile> QtDirectoryDialog::chooseFileInDirectory() {
  QFileDialog dialog(owner_);
  configure(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (const QVariant directory = dialog.property(kChosenDirectory); directory.isValid()) {
    lastFullName_ = withSeparator(directory.toString());
    return ChosenFile{bytesOf(lastFullName_), std::string()};
  }
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  lastFullName_ = chosen.front();
  const QFileInfo info(lastFullName_);
  return ChosenFile{bytesOf(lastFullName_), bytesOf(info.fileName())};
}

}  // namespace mp3tohtml
