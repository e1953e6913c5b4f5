// mp3tohtml-gui: the main window over the platform services of the desktop.
#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "app/main_logic.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/descriptor_limit.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/synced_page_batch.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/usable_cpus.h"
#include "platform/qt/qt_directory_dialog.h"
#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_shell.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  mp3tohtml::raiseDescriptorLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mp3tohtml"));
  QApplication::setDesktopFileName(QStringLiteral("mp3tohtml"));
  // One look on every desktop, the one the layouts were checked with.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

  const mp3tohtml::TaglibAudioReader audio;
  mp3tohtml::PosixFileSystem files(&audio);
  mp3tohtml::AtomicPageFile page;
  mp3tohtml::AtomicPageFile playlist;
  mp3tohtml::SyncedPageBatch batch;
  mp3tohtml::SystemClock clock;
  mp3tohtml::QtShell shell;
  mp3tohtml::QtDirectoryDialog dialogs;
  mp3tohtml::QtMessages messages;
  mp3tohtml::MainLogic logic({files, dialogs, shell, messages, clock, page, &playlist, mp3tohtml::usableCpus(), &batch},
                             QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());

  mp3tohtml::MainWindow window(logic);
  messages.setOwner(&window);
  window.startUp();  // before the window is first shown
  dialogs.setOwner(&window);
  window.show();
  return QApplication::exec();
}
