// The main window and its three child windows: which is enabled when, how each is left, what the
// page texts and options windows keep, and what the main window shows of the logic.
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "options/about_texts.h"
#include "support/fake_services.h"
#include "ui/about_window.h"
#include "ui/file_list_box.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"

using namespace mp3tohtml;

namespace {

// Records whether the main window was enabled at the moment a child window was shown.
class ShowWatcher : public QObject {
 public:
  explicit ShowWatcher(QWidget* main) : main_(main) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) mainEnabledAtShow = main_->isEnabled();
    return QObject::eventFilter(watched, event);
  }
  bool mainEnabledAtShow = false;

 private:
  QWidget* main_;
};

template <class W>
W* child(QWidget* window, const char* name) {
  W* w = window->findChild<W*>(QLatin1String(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

void click(QWidget* window, const char* button) {
  QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QByteArray syncsafe(qsizetype n) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[3 - i] = static_cast<char>((n >> (7 * i)) & 0x7F);
  return bytes;
}

// Five frames of 128 kbit/s at 44.1 kHz behind an ID3v2.4 tag of UTF-8 text frames.
QByteArray mp3WithId3v2(const QList<QPair<QByteArray, QString>>& frames) {
  QByteArray body;
  for (const auto& [id, text] : frames) {
    const QByteArray data = '\x03' + text.toUtf8();
    body += id + syncsafe(data.size()) + QByteArray(2, '\0') + data;
  }
  QByteArray file = QByteArray("ID3\x04\x00\x00", 6) + syncsafe(body.size()) + body;
  for (int i = 0; i < 5; ++i) file += QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\0');
  return file;
}

// The bidirectional formatting characters, which would reorder the text around them.
bool holdsBidiControl(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
  });
}

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { app_ = std::make_unique<testing::FakeApp>(); }
  void cleanup() { app_.reset(); }

  void optionsShowsFirstThenDisablesAndOkEnables() {
    MainWindow main(app_->logic);
    main.show();
    ShowWatcher watcher(&main);
    main.optionsWindow()->installEventFilter(&watcher);
    click(&main, "Command3");
    QVERIFY(watcher.mainEnabledAtShow);
    QVERIFY(main.optionsWindow()->isVisible());
    QVERIFY(!main.isEnabled());
    QVERIFY(main.optionsWindow()->isEnabled());
    click(main.optionsWindow(), "Command1");
    QVERIFY(main.isEnabled());
    QVERIFY(main.optionsWindow()->isHidden());
  }

  void optionsCloseBoxActsAsOk() {
    MainWindow main(app_->logic);
    main.show();
    click(&main, "Command3");
    child<QCheckBox>(main.optionsWindow(), "Check14")->click();
    main.optionsWindow()->close();
    QVERIFY(main.isEnabled());
    QVERIFY(app_->logic.options().bitrate);
    click(&main, "Command3");
    QVERIFY(child<QCheckBox>(main.optionsWindow(), "Check14")->isChecked());
  }

  void titleDisablesFirstAndOkCopiesTheTexts() {
    MainWindow main(app_->logic);
    main.show();
    click(&main, "Command8");
    QPointer<PageTextsWindow> texts = main.pageTextsWindow();
    QVERIFY(texts && texts->isVisible());
    QVERIFY(!main.isEnabled());
    ShowWatcher watcher(&main);
    child<QLineEdit>(texts, "Text1")->setText(QStringLiteral("My Songs"));
    click(texts, "Command1");
    deleteClosed();
    QVERIFY(texts.isNull());
    QVERIFY(main.isEnabled());
    QCOMPARE(app_->logic.state().texts.title, std::string("My Songs"));
    QCOMPARE(child<QLineEdit>(&main, "title")->text(), QStringLiteral("My Songs"));

    // Opened again, it shows the defaults, and Ok without editing sets them back.
    click(&main, "Command8");
    texts = main.pageTextsWindow();
    texts->hide();
    texts->installEventFilter(&watcher);
    texts->show();
    QVERIFY(!watcher.mainEnabledAtShow);
    QCOMPARE(child<QLineEdit>(texts, "Text1")->text(), QStringLiteral("Shared Files"));
    click(texts, "Command1");
    QCOMPARE(app_->logic.state().texts.title, std::string("Shared Files"));
  }

  void titleEmptyBoxesGiveEmptyTexts() {
    MainWindow main(app_->logic);
    click(&main, "Command8");
    PageTextsWindow* texts = main.pageTextsWindow();
    for (const char* box : {"Text1", "Text2", "Text3"}) child<QLineEdit>(texts, box)->clear();
    click(texts, "Command1");
    QCOMPARE(app_->logic.state().texts.title, std::string());
    QCOMPARE(app_->logic.state().texts.head, std::string());
    QCOMPARE(app_->logic.state().texts.foot, std::string());
  }

  void titleCloseBoxKeepsTheTextsInForce() {
    MainWindow main(app_->logic);
    app_->logic.state().texts.title = "Kept";
    click(&main, "Command8");
    QPointer<PageTextsWindow> texts = main.pageTextsWindow();
    child<QLineEdit>(texts, "Text1")->setText(QStringLiteral("Dropped"));
    texts->close();
    deleteClosed();
    QVERIFY(texts.isNull());
    QVERIFY(main.isEnabled());
    QCOMPARE(app_->logic.state().texts.title, std::string("Kept"));
  }

  void aboutLinksOpenPagesAndCloseLeaves() {
    MainWindow main(app_->logic);
    main.show();
    main.findChild<QAction*>(QStringLiteral("Aboutm"))->trigger();
    QPointer<AboutWindow> about = main.aboutWindow();
    QVERIFY(about && about->isVisible());
    QVERIFY(!main.isEnabled());
    QTest::mouseClick(child<QLabel>(about, "Label2"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(about, "Label4"), Qt::LeftButton);
    QVERIFY(about->isVisible());
    QCOMPARE(app_->shell.urls, (std::vector<std::string>{std::string(kChatClientPage), std::string(kAuthorHomePage)}));
    QTest::mouseClick(child<QLabel>(about, "Label5"), Qt::LeftButton);
    deleteClosed();
    QVERIFY(about.isNull());
    QVERIFY(main.isEnabled());
  }

  void aboutClosedByTheWindowManagerActsAsClose() {
    MainWindow main(app_->logic);
    main.findChild<QAction*>(QStringLiteral("Aboutm"))->trigger();
    main.aboutWindow()->close();
    QVERIFY(main.isEnabled());
  }

  void optionsRulesAndValuesLastAcrossOpenings() {
    MainWindow main(app_->logic);
    click(&main, "Command3");
    OptionsWindow* options = main.optionsWindow();
    child<QCheckBox>(options, "Check1")->click();  // JavaScript off
    QVERIFY(!child<QCheckBox>(options, "Check3")->isEnabled());
    QVERIFY(child<QCheckBox>(options, "Check3")->isChecked());
    child<QCheckBox>(options, "Check12")->click();  // marker off
    for (const char* name : {"Text2", "List1", "Option10", "Option11", "Command3", "Command2", "Text3"}) {
      QVERIFY2(!child<QWidget>(options, name)->isEnabled(), name);
    }
    click(options, "Command1");
    click(&main, "Command3");
    QVERIFY(!child<QCheckBox>(options, "Check1")->isChecked());
    QVERIFY(!child<QCheckBox>(options, "Check2")->isEnabled());
    QVERIFY(!app_->logic.options().javascript);
    QVERIFY(app_->logic.options().fadeOut);
    child<QCheckBox>(options, "Check1")->click();
    QVERIFY(child<QCheckBox>(options, "Check3")->isEnabled());
    QVERIFY(child<QCheckBox>(options, "Check3")->isChecked());
  }

  void addTypedExtensionSelectsItAndEmptiesTheBox() {
    app_->dialogs.script = {testing::chosen("/", "x")};
    MainWindow main(app_->logic);
    main.startUp();
    click(&main, "Command3");
    OptionsWindow* options = main.optionsWindow();
    QTest::keyClicks(child<QLineEdit>(options, "Text3"), QStringLiteral(".mp3"));
    click(options, "Command2");
    auto* list = child<QListWidget>(options, "List1");
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->item(5)->text(), QStringLiteral("mp3"));
    QVERIFY(list->item(5)->isSelected());
    QVERIFY(list->item(0)->isSelected() && list->item(1)->isSelected() && !list->item(2)->isSelected());
    QCOMPARE(child<QLineEdit>(options, "Text3")->text(), QString());
    QCOMPARE(app_->logic.options().markedExtensions.entries.back().text, std::string("mp3"));
  }

  void clickOnAnExtensionMakesItCurrentAndTurnsItOver() {
    app_->dialogs.script = {testing::chosen("/", "x")};
    MainWindow main(app_->logic);
    main.startUp();
    click(&main, "Command3");
    auto* list = child<QListWidget>(main.optionsWindow(), "List1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    const MarkedExtensions& marked = app_->logic.options().markedExtensions;
    const int& current = app_->logic.state().currentExtension;
    QCOMPARE(current, 1);
    QVERIFY(!marked.entries[1].selected);
    click(main.optionsWindow(), "Command3");  // Remove
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(1)->text(), QStringLiteral("shtml"));
    QCOMPARE(current, -1);
  }

  void directoryMenuAfterCancelsListsTheChosenDirectory() {
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("b.mp3"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("a.mp3"))).open(QIODevice::WriteOnly);
    app_->dialogs.script = {std::nullopt};
    MainWindow main(app_->logic);
    main.startUp();
    QCOMPARE(child<QLineEdit>(&main, "displayed")->text(), QStringLiteral("/home/listener"));
    QCOMPARE(app_->dialogs.shown, 1);
    app_->dialogs.script = {std::nullopt, std::nullopt, std::nullopt,
                            testing::chosen(dir.path().toStdString(), "a.mp3")};
    main.findChild<QAction*>(QStringLiteral("Directory"))->trigger();
    QCOMPARE(app_->dialogs.shown, 5);
    auto* list = child<QListWidget>(&main, "File1");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a.mp3"));
    QCOMPARE(child<QLineEdit>(&main, "displayed")->text(), dir.path() + "/");
    QCOMPARE(app_->logic.options().markedExtensions.entries.size(), std::size_t(10));
  }

  // The window program given a directory lists it without the dialog; "Directory" asks as always.
  void aDirectoryGivenIsListedWithoutTheDialog() {
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("b.mp3"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("a.mp3"))).open(QIODevice::WriteOnly);
    MainWindow main(app_->logic);
    main.startUpIn(dir.path().toStdString() + "/");
    QCOMPARE(app_->dialogs.shown, 0);
    auto* list = child<QListWidget>(&main, "File1");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a.mp3"));
    QCOMPARE(child<QLineEdit>(&main, "txtpath")->text(), dir.path() + "/");
    QCOMPARE(child<QLineEdit>(&main, "displayed")->text(), dir.path() + "/");
    QTemporaryDir other;
    app_->dialogs.script = {std::nullopt, testing::chosen(other.path().toStdString(), "x")};
    main.findChild<QAction*>(QStringLiteral("Directory"))->trigger();
    QCOMPARE(app_->dialogs.shown, 2);
    QCOMPARE(child<QLineEdit>(&main, "txtpath")->text(), other.path() + "/");
  }

  // Alt+F opens the File menu, its items answer to their letters, Ctrl+Q is Exit.
  void fileMenuKeys() {
    app_->dialogs.script = {testing::chosen("/", "x")};
    MainWindow main(app_->logic);
    main.startUp();
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* file = main.findChild<QMenu*>(QStringLiteral("File"));
    QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    QSignalSpy directory(main.findChild<QAction*>(QStringLiteral("Directory")), &QAction::triggered);
    app_->dialogs.script = {testing::chosen("/", "x")};
    QTest::keyClick(file, Qt::Key_D);
    QCOMPARE(directory.count(), 1);
    QTRY_VERIFY(!file->isVisible());
    QSignalSpy exit(main.findChild<QAction*>(QStringLiteral("Exit")), &QAction::triggered);
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(exit.count(), 1);
  }

  void listClickShowsTheDetailsAndSearchingKeepsThemQuiet() {
    QTemporaryDir dir;
    QFile song(dir.filePath(QStringLiteral("song one.mp3")));
    song.open(QIODevice::WriteOnly);
    song.write("\xff\xfb\x90\x64", 4);
    song.close();
    QFile(dir.filePath(QStringLiteral("two.mp3"))).open(QIODevice::WriteOnly);
    app_->dialogs.script = {testing::chosen(dir.path().toStdString(), "x")};
    MainWindow main(app_->logic);
    main.startUp();
    main.show();
    auto* list = child<FileListBox>(&main, "File1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(child<QLineEdit>(&main, "Text1")->text(), QStringLiteral("/song+one.mp3"));
    QCOMPARE(child<QLineEdit>(&main, "Text3")->text(), QStringLiteral("4"));
    QCOMPARE(child<QLineEdit>(&main, "Text10")->text(), QStringLiteral("128bps"));
    QCOMPARE(child<QLineEdit>(&main, "Text4")->text(), QStringLiteral("1"));

    QTest::mouseClick(child<QCheckBox>(&main, "searching"), Qt::LeftButton);
    QVERIFY(app_->logic.state().busy);
    list->setCurrentEntry(1);
    QCOMPARE(child<QLineEdit>(&main, "Text4")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(&main, "Text2")->text(), QStringLiteral("song one.mp3"));
  }

  // A name, its directory and its stream's tag that would read as other text: the list, the
  // paths and the details panel show each formatting character as U+FFFD, the joiners as they are.
  void namesAndTagsCannotReorderWhatTheWindowShows() {
    QTemporaryDir parent;
    const QString dir = parent.filePath(QString::fromUtf8("music\u2067x"));
    QVERIFY(QDir().mkdir(dir));
    QFile song(dir + QString::fromUtf8("/evil\u202Egpj.mp3"));
    QVERIFY(song.open(QIODevice::WriteOnly));
    song.write(mp3WithId3v2({{"TIT2", QString::fromUtf8("Ti\u202Etle")},
                             {"TPE1", QString::fromUtf8("\u2066Artist\u2069\u200F")},
                             {"TALB", QString::fromUtf8("\u0645\u06CC\u200C\u062E")}}));
    song.close();
    app_->logic.options().advanced.accurateInfo = true;
    app_->dialogs.script = {testing::chosen(QFile::encodeName(dir).toStdString(), "x")};
    MainWindow main(app_->logic);
    main.startUp();
    child<FileListBox>(&main, "File1")->setCurrentEntry(0);

    const QString shownDir = parent.path() + QString::fromUtf8("/music\uFFFDx/");
    QCOMPARE(child<QListWidget>(&main, "File1")->item(0)->text(), QString::fromUtf8("evil\uFFFDgpj.mp3"));
    QCOMPARE(child<QLineEdit>(&main, "txtpath")->text(), shownDir);
    QCOMPARE(child<QLineEdit>(&main, "Text2")->text(), QString::fromUtf8("evil\uFFFDgpj.mp3"));
    QCOMPARE(child<QLineEdit>(&main, "Text1")->text(), QString::fromUtf8("/evil\uFFFDgpj.mp3"));
    QCOMPARE(child<QLineEdit>(&main, "Text7")->text().trimmed(), QString::fromUtf8("Ti\uFFFDtle"));
    QCOMPARE(child<QLineEdit>(&main, "Text6")->text().trimmed(), QString::fromUtf8("\uFFFDArtist\uFFFD\uFFFD"));
    QCOMPARE(child<QLineEdit>(&main, "Text8")->text().trimmed(), QString::fromUtf8("\u0645\u06CC\u200C\u062E"));
    for (const QLineEdit* box : main.findChildren<QLineEdit*>()) {
      QVERIFY2(!holdsBidiControl(box->text()), qPrintable(box->objectName()));
    }
  }

  void playOpensTheSelectedFile() {
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("a.mp3"))).open(QIODevice::WriteOnly);
    app_->dialogs.script = {testing::chosen(dir.path().toStdString(), "x")};
    MainWindow main(app_->logic);
    main.startUp();
    click(&main, "Command4");
    QVERIFY(app_->shell.files.empty());
    child<FileListBox>(&main, "File1")->setCurrentEntry(0);
    click(&main, "Command4");
    QCOMPARE(app_->shell.files, std::vector<std::string>{dir.path().toStdString() + "/a.mp3"});
  }

  // Escape leaves each child window as its close box does (the texts and values in force stay);
  // Return clicks no button, not even in a text box.
  void keysInTheChildWindows_data() {
    QTest::addColumn<QString>("opener");  // the main window's button or menu item
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");  // has the focus and takes the key
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("left");
    QTest::newRow("options, Escape") << "Command3"
                                     << "Form4"
                                     << "Check14" << int(Qt::Key_Escape) << true;
    QTest::newRow("page texts, Escape") << "Command8"
                                        << "Form3"
                                        << "Text1" << int(Qt::Key_Escape) << true;
    QTest::newRow("page texts, Return") << "Command8"
                                        << "Form3"
                                        << "Text1" << int(Qt::Key_Return) << false;
    QTest::newRow("About, Escape") << "Aboutm"
                                   << "Form2"
                                   << "Text1" << int(Qt::Key_Escape) << true;
    QTest::newRow("advanced, Return on a box") << "mnuAdvanced"
                                               << "Form5"
                                               << "chkUtf8" << int(Qt::Key_Return) << false;
  }
  void keysInTheChildWindows() {
    QFETCH(QString, opener);
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, left);
    app_->logic.state().texts.title = "Kept";
    MainWindow main(app_->logic);
    main.show();
    if (auto* item = main.findChild<QAction*>(opener)) {
      item->trigger();
    } else {
      click(&main, qPrintable(opener));
    }
    QPointer<QWidget> child;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == window && w->isVisible()) child = w;
    }
    QVERIFY(child);
    QTest::keyClick(child->findChild<QWidget*>(control), static_cast<Qt::Key>(key));
    deleteClosed();
    QCOMPARE(main.isEnabled(), left);
    QCOMPARE(!child || child->isHidden(), left);
    QCOMPARE(app_->logic.state().texts.title, std::string("Kept"));
    QVERIFY(!app_->logic.options().bitrate);
    QVERIFY(!app_->logic.options().advanced.utf8);
  }

 private:
  std::unique_ptr<testing::FakeApp> app_;
};

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
