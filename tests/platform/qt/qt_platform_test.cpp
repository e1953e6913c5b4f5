// The Qt platform services: what reaches the desktop, the message boxes, the directory dialog.
#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <optional>

#include "options/about_texts.h"
#include "platform/qt/qt_directory_dialog.h"
#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_shell.h"

using namespace mp3tohtml;

// Stands in for the desktop: QDesktopServices hands it the URLs of a scheme it is registered for,
// by calling the slot named "open". The slot must keep that name and take one QUrl, since it is
// looked up at run time and not by the compiler.
class UrlRecorder : public QObject {
  Q_OBJECT

 public slots:
  void open(const QUrl& url) { opened.append(url); }

 public:
  QList<QUrl> opened;
};

namespace {

// What a modal box showed, read as it opened, before it was accepted.
struct ShownBox {
  QString text;
  QString informative;
  Qt::TextFormat informativeFormat = Qt::AutoText;
  QString caption;
  QMessageBox::StandardButtons buttons;
  // Compared only as an address; the owner belongs to the test that made it.
  QWidget* owner = nullptr;
  bool enabled = false;
  Qt::TextFormat format = Qt::AutoText;
};

// Calls `show`, which is to open a modal box; nothing is read when none opens.
template <class Show>
ShownBox acceptBoxOf(Show show) {
  ShownBox shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown = {box->text(),         box->informativeText(), Qt::AutoText,     box->windowTitle(), box->standardButtons(),
             box->parentWidget(), box->isEnabled(),       box->textFormat()};
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      shown.informativeFormat = label->textFormat();
    box->accept();
  });
  show();
  return shown;
}

// An environment variable set (or unset) for the life of the object.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, std::optional<QByteArray> value)
      : name_(name), before_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ~EnvironmentChange() {
    if (before_) {
      qputenv(name_, *before_);
    } else {
      qunsetenv(name_);
    }
  }
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> before_;
};

// PATH holds only an xdg-open of these shell commands, which keeps its argument beside itself;
// none at all for empty commands.
class FakeOpener {
 public:
  explicit FakeOpener(const QString& commands) : path_("PATH", QFile::encodeName(dir_.path())) {
    if (commands.isEmpty()) return;
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly)) qFatal("cannot write the fake xdg-open");
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/argument\"\n" + commands.toUtf8() + "\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QByteArray argument() const {
    QFile file(dir_.filePath(QStringLiteral("argument")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not started>");
  }

 private:
  QTemporaryDir dir_;
  EnvironmentChange path_;
};

}  // namespace

class QtPlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Without this, the size checks would also count what an earlier test opened.
    recorder_.opened.clear();
    for (const char* scheme : {"file", "https"}) {
      QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder_, "open");
    }
  }
  void cleanup() {
    // The handlers point to recorder_, so they are taken back before it can be destroyed.
    for (const char* scheme : {"file", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }

  // xdg-open is given the path's own bytes, the doubled separator made single.
  void openFileGivesTheOpenerTheNameBytes_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("argument");
    QTest::newRow("doubled separator") << QByteArray("/music//a b.mp3") << QByteArray("/music/a b.mp3");
    QTest::newRow("UTF-8 name") << QByteArray("/m/Caf\xc3\xa9.mp3") << QByteArray("/m/Caf\xc3\xa9.mp3");
    QTest::newRow("byte that is no UTF-8") << QByteArray("/m/\xff&#.mp3") << QByteArray("/m/\xff&#.mp3");
  }
  void openFileGivesTheOpenerTheNameBytes() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, argument);
    const FakeOpener opener("exit 0");
    QVERIFY(QtShell().openFile(std::string_view(path.constData(), static_cast<std::size_t>(path.size()))));
    QCOMPARE(opener.argument(), argument);
  }

  // Whether anything could be started to show the file: xdg-open gives up at once when it finds
  // no program or the program refuses to start; one it hands the file to, or that runs on, shows it.
  void openFileTellsWhetherAnythingShowsTheFile_data() {
    QTest::addColumn<QString>("opener");  // the fake xdg-open's commands; empty: none on PATH
    QTest::addColumn<bool>("shown");
    QTest::newRow("handed on") << "exit 0" << true;
    QTest::newRow("no program for the type") << "exit 3" << false;
    QTest::newRow("the program refused") << "exit 4" << false;
    QTest::newRow("runs the program itself") << "exec /bin/sleep 5" << true;
    QTest::newRow("no xdg-open") << "" << false;
  }
  void openFileTellsWhetherAnythingShowsTheFile() {
    QFETCH(QString, opener);
    QFETCH(bool, shown);
    const FakeOpener fake(opener);
    QCOMPARE(QtShell().openFile("/music/index.html"), shown);
  }

  // Debian's own xdg-open: with no display and none of the terminal's browsers it finds nothing;
  // as root on a display, Chromium (the browser installed here) refuses to start.
  void openFileWithTheRealOpener_data() {
    QTest::addColumn<bool>("onADisplay");
    QTest::newRow("no browser for a session without display") << false;
    QTest::newRow("as root on a display") << true;
  }
  void openFileWithTheRealOpener() {
    QFETCH(bool, onADisplay);
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("index.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<p>a page</p>\n") > 0);
    file.close();
    const EnvironmentChange noBrowserVariable("BROWSER", std::nullopt);
    if (!onADisplay) {
      const EnvironmentChange noDisplay("DISPLAY", std::nullopt);
      const EnvironmentChange noWayland("WAYLAND_DISPLAY", std::nullopt);
      QVERIFY(!QtShell().openFile(QFile::encodeName(page).toStdString()));
      return;
    }
    if (::geteuid() != 0) QSKIP("as a user the browser starts: this case is root's");
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) QSKIP("chromium is not installed");
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    QVERIFY2(xvfb.waitForReadyRead(30000), "Xvfb did not start (package xvfb)");
    const QByteArray display = ":" + xvfb.readLine().trimmed();
    const EnvironmentChange onIt("DISPLAY", display);
    QVERIFY(!QtShell().openFile(QFile::encodeName(page).toStdString()));
    xvfb.terminate();
    xvfb.waitForFinished();
  }

  void openUrlOpensTheAddress() {
    QtShell shell;
    shell.openUrl(kChatClientPage);
    QCOMPARE(recorder_.opened.size(), 1);
    QCOMPARE(recorder_.opened.front().toString().toStdString(), std::string(kChatClientPage));
  }

  // The fixed text, and under it the reason as given, never read as markup.
  void unexpectedErrorShowsTheReasonUnderIt() {
    QtMessages messages;
    const ShownBox box =
        acceptBoxOf([&] { messages.unexpectedError("/m/<b>Caf\xC3\xA9</b>/index.html: Permission denied"); });
    QCOMPARE(box.text, QStringLiteral("Unexpected Error"));
    QCOMPARE(box.informative, QString::fromUtf8("/m/<b>Caf\u00E9</b>/index.html: Permission denied"));
    QCOMPARE(box.informativeFormat, Qt::PlainText);
    QCOMPARE(box.caption, QStringLiteral("MP3 to HTML generator"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  // The text as given, markup and all, over the window in front: from a child window while the
  // main window is disabled, the box must still take input.
  void noticeShowsItsTextOverTheActiveWindow() {
    QWidget main;
    QWidget child;
    main.show();
    main.setEnabled(false);
    child.show();
    // Makes the child the window in front, so that the owner checked below can be told from the
    // disabled main window.
    QApplication::setActiveWindow(&child);
    QtMessages messages;
    const ShownBox box =
        acceptBoxOf([&] { messages.notice("a/index.html: <b>left alone</b>\nb/index.html: left alone"); });
    QCOMPARE(box.text, QStringLiteral("a/index.html: <b>left alone</b>\nb/index.html: left alone"));
    QCOMPARE(box.caption, QStringLiteral("MP3 to HTML generator"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Under Qt's default AutoText, text with tags such as <b> may be shown as rich text, and the
    // tags would vanish.
    QCOMPARE(box.format, Qt::PlainText);
    QCOMPARE(box.owner, &child);
    QVERIFY(box.enabled);
  }

  void directoryDialogIsQtsOwnOpenDialogForAnyName() {
    QtDirectoryDialog dialogs;
    QFileDialog dialog;
    // Only the settings are checked here, on a dialog that is never shown, so no event loop or
    // timer is needed.
    dialogs.configure(dialog);
    QCOMPARE(dialog.objectName(), QStringLiteral("cdmain"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select A File Inside the Desired Directory"));
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // AnyFile lets a name that does not exist be accepted, which the next test relies on.
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("dir (*)")});
  }

  // A typed name that does not exist is taken; the next showing offers it again; a cancel is empty.
  void directoryDialogTakesATypedNameAndOffersItAgain() {
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("not there.mp3"));
    QtDirectoryDialog dialogs;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // The directory comes first, so that the bare name below is taken as a file in it.
      dialog->setDirectory(dir.path());
      dialog->selectFile(QStringLiteral("not there.mp3"));
      // QFileDialog makes accept protected, but it is public in QDialog. The call is virtual, so
      // QFileDialog's own accept still runs.
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    const std::optional<ChosenFile> chosen = dialogs.chooseFileInDirectory();
    QVERIFY(chosen);
    QCOMPARE(QString::fromStdString(chosen->fullName), typed);
    QCOMPARE(chosen->fileName, std::string("not there.mp3"));

    QStringList offered;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Read before reject, while the dialog still exists and shows what it offered.
      offered = dialog->selectedFiles();
      dialog->reject();
    });
    QVERIFY(!dialogs.chooseFileInDirectory());
    QCOMPARE(offered, QStringList{typed});
  }

  // The top of a library holds only directories, so there is no file to pick: the directory
  // shown is taken, with the mouse alone and with the keyboard alone, and offered again after.
  void aDirectoryOfDirectoriesIsChosen_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
  }
  void aDirectoryOfDirectoriesIsChosen() {
    QFETCH(bool, byKeyboard);
    QTemporaryDir parent;
    const QString library = parent.filePath(QStringLiteral("Library"));
    QVERIFY(QDir().mkpath(library + QStringLiteral("/Album A")) && QDir().mkpath(library + QStringLiteral("/Album B")));
    QtDirectoryDialog dialogs;
    QString failed = QStringLiteral("no dialog");
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      failed = chooseLibrary(*dialog, parent.path(), library, byKeyboard);
      if (!failed.isEmpty()) dialog->reject();
    });
    const std::optional<ChosenFile> chosen = dialogs.chooseFileInDirectory();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(chosen);
    QCOMPARE(QString::fromStdString(chosen->fullName), library + QLatin1Char('/'));
    QCOMPARE(chosen->fileName, std::string());

    QString offered;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      offered = dialog->directory().absolutePath();
      dialog->reject();
    });
    QVERIFY(!dialogs.chooseFileInDirectory());
    QCOMPARE(offered, library);
  }

 private:
  // From `start`, into `library` and chosen there as a user does it; what went wrong, if anything.
  static QString chooseLibrary(QFileDialog& dialog, const QString& start, const QString& library, bool byKeyboard) {
    dialog.setDirectory(start);
    QApplication::setActiveWindow(&dialog);
    const auto inLibrary = [&] { return dialog.directory().absolutePath() == library; };
    const auto left = [](const QFileDialog& shown) { return QTest::qWaitFor([&] { return !shown.isVisible(); }); };
    if (byKeyboard) {
      if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; })) return QStringLiteral("no focus");
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Library"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (!QTest::qWaitFor(inLibrary)) return QStringLiteral("Return did not enter the directory");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
      return left(dialog) ? QString() : QStringLiteral("Alt+C did not choose the directory");
    }
    QAbstractItemView* view = nullptr;
    for (QAbstractItemView* v : dialog.findChildren<QAbstractItemView*>()) {
      if (v->isVisible() &&
          (v->objectName() == QLatin1String("treeView") || v->objectName() == QLatin1String("listView")))
        view = v;
    }
    if (!view) return QStringLiteral("no file view");
    QModelIndex entry;
    const auto listed = [&] {
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() == QLatin1String("Library")) entry = index;
      }
      return entry.isValid();
    };
    if (!QTest::qWaitFor(listed)) return QStringLiteral("Library not listed");
    // Through the window, as the platform delivers clicks: the application makes the double click.
    const QPoint at = view->viewport()->mapTo(&dialog, view->visualRect(entry).center());
    QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {}, at);
    if (!QTest::qWaitFor(inLibrary)) return QStringLiteral("the double click did not enter the directory");
    auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("chooseDirectory"));
    if (!choose || !choose->isVisible()) return QStringLiteral("no button to choose the directory");
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, choose->mapTo(&dialog, choose->rect().center()));
    return left(dialog) ? QString() : QStringLiteral("the button did not choose the directory");
  }

  UrlRecorder recorder_;
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT classes are defined in a .cpp file.
QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
