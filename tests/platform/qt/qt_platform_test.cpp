// The Qt platform services: what reaches the desktop, the message boxes, the directory dialog.
#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "options/about_texts.h"
#include "platform/qt/qt_directory_dialog.h"
#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_shell.h"

using namespace mp3tohtml;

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

}  // namespace

class QtPlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    recorder_.opened.clear();
    for (const char* scheme : {"file", "https"}) {
      QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder_, "open");
    }
  }
  void cleanup() {
    for (const char* scheme : {"file", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }

  void openFileUsesTheNameBytes_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("doubled separator") << QByteArray("/music//a b.mp3") << QByteArray("file:///music/a%20b.mp3");
    QTest::newRow("UTF-8 name") << QByteArray("/m/Caf\xc3\xa9.mp3") << QByteArray("file:///m/Caf%C3%A9.mp3");
    QTest::newRow("byte that is no UTF-8") << QByteArray("/m/\xff&#.mp3") << QByteArray("file:///m/%FF%26%23.mp3");
  }
  void openFileUsesTheNameBytes() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, url);
    QtShell shell;
    shell.openFile(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
    QCOMPARE(recorder_.opened.size(), 1);
    QCOMPARE(recorder_.opened.front().toEncoded(), url);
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
    QApplication::setActiveWindow(&child);
    QtMessages messages;
    const ShownBox box =
        acceptBoxOf([&] { messages.notice("a/index.html: <b>left alone</b>\nb/index.html: left alone"); });
    QCOMPARE(box.text, QStringLiteral("a/index.html: <b>left alone</b>\nb/index.html: left alone"));
    QCOMPARE(box.caption, QStringLiteral("MP3 to HTML generator"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.format, Qt::PlainText);
    QCOMPARE(box.owner, &child);
    QVERIFY(box.enabled);
  }

  void directoryDialogIsQtsOwnOpenDialogForAnyName() {
    QtDirectoryDialog dialogs;
    QFileDialog dialog;
    dialogs.configure(dialog);
    QCOMPARE(dialog.objectName(), QStringLiteral("cdmain"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select A File Inside the Desired Directory"));
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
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
      dialog->setDirectory(dir.path());
      dialog->selectFile(QStringLiteral("not there.mp3"));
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

QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
