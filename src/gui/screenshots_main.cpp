// mp3tohtml-screenshots DIRECTORY OUTDIR: the five windows over DIRECTORY, each grabbed into a PNG
// (form1.png ... form5.png, form5-modern.png, cdmain.png) and two of its boxes
// (unexpected-error.png, page-not-shown.png), for the documentation and for looking at the layouts.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

#include "app/main_logic.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/qt_directory_dialog.h"
#include "platform/qt/qt_messages.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "ports/silent_services.h"
#include "ui/about_window.h"
#include "ui/advanced_options_window.h"
#include "ui/file_list_box.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"

namespace {

// Renders the widget as it stands into a pixmap; the file type follows from the path's ending. A
// failure is printed and returned rather than ending the run.
bool save(QWidget* window, const QString& path) {
  const bool saved = window->grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

// A box as the window shows it, grabbed once it is up, then left by its OK.
template <class Show>
bool saveBox(Show show, const QString& path) {
  bool saved = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box) return;
    saved = save(box, path);
    box->accept();
  });
  show();
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: mp3tohtml-screenshots DIRECTORY OUTDIR\n", stderr);
    return 2;
  }
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);

  const mp3tohtml::TaglibAudioReader audio;
  mp3tohtml::PosixFileSystem files(&audio);
  mp3tohtml::AtomicPageFile page;
  mp3tohtml::AtomicPageFile playlist;
  mp3tohtml::SystemClock clock;
  mp3tohtml::SilentShell shell;
  mp3tohtml::SilentMessages messages;
  mp3tohtml::FixedDirectoryDialogs dialogs(QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString());
  mp3tohtml::MainLogic logic({files, dialogs, shell, messages, clock, page, &playlist}, QDir::homePath().toStdString());

  mp3tohtml::MainWindow mainWindow(logic);
  mainWindow.startUp();
  mainWindow.show();
  // The first tagged song, so the details panel shows every box filled.
  auto* list = mainWindow.findChild<mp3tohtml::FileListBox*>(QStringLiteral("File1"));
  const auto found = list->findItems(QStringLiteral("Morning Song.mp3"), Qt::MatchExactly);
  list->setCurrentEntry(found.isEmpty() ? 0 : list->row(found.front()));
  bool ok = save(&mainWindow, out + QStringLiteral("/form1.png"));

  mp3tohtml::AboutWindow about(shell);
  about.show();
  ok = save(&about, out + QStringLiteral("/form2.png")) && ok;
  mp3tohtml::PageTexts texts;
  mp3tohtml::PageTextsWindow pageTexts(texts);
  pageTexts.setAttribute(Qt::WA_DeleteOnClose, false);
  pageTexts.show();
  ok = save(&pageTexts, out + QStringLiteral("/form3.png")) && ok;
  mp3tohtml::OptionsWindow& options = *mainWindow.optionsWindow();
  options.showOptions();
  options.show();
  ok = save(&options, out + QStringLiteral("/form4.png")) && ok;
  // With recursion on, so the box it governs shows enabled.
  mp3tohtml::AdvancedOptions advanced;
  advanced.recursive = true;
  mp3tohtml::AdvancedOptionsWindow advancedWindow(advanced, messages);
  advancedWindow.setAttribute(Qt::WA_DeleteOnClose, false);
  advancedWindow.show();
  ok = save(&advancedWindow, out + QStringLiteral("/form5.png")) && ok;
  // Modern: the boxes a modern page always has show on and take no input.
  mp3tohtml::AdvancedOptions modern;
  modern.style = mp3tohtml::PageStyle::modern;
  mp3tohtml::AdvancedOptionsWindow modernWindow(modern, messages);
  modernWindow.setAttribute(Qt::WA_DeleteOnClose, false);
  modernWindow.show();
  ok = save(&modernWindow, out + QStringLiteral("/form5-modern.png")) && ok;

  QFileDialog cdmain;
  mp3tohtml::QtDirectoryDialog().configure(cdmain);
  cdmain.setDirectory(QString::fromLocal8Bit(argv[1]));
  cdmain.show();
  // The dialog lists the directory on a thread of its own: grabbed once the list is there.
  if (auto* model = cdmain.findChild<QFileSystemModel*>()) {
    QEventLoop loaded;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &loaded, &QEventLoop::quit);
    QTimer::singleShot(5000, &loaded, &QEventLoop::quit);
    loaded.exec();
    QCoreApplication::processEvents();
  }
  ok = save(&cdmain, out + QStringLiteral("/cdmain.png")) && ok;

  // After "Auto HTML": a page that could not be written, and one no browser could show.
  mp3tohtml::QtMessages boxes(&mainWindow);
  const std::string pagePath = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath("index.html").toStdString();
  ok = saveBox([&] { boxes.unexpectedError(pagePath + ": Permission denied"); },
               out + QStringLiteral("/unexpected-error.png")) &&
       ok;
  ok = saveBox([&] { boxes.notice(mp3tohtml::pageNotShownText(pagePath)); },
               out + QStringLiteral("/page-not-shown.png")) &&
       ok;
  return ok ? 0 : 1;
}
