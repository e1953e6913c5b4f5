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
#include "support/control_roles.h"
#include "support/fake_services.h"
#include "ui/about_window.h"
#include "ui/file_list_box.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"

using namespace mp3tohtml;
using testing::choiceOf;
using testing::flagOf;
using testing::named;
using testing::textIn;

namespace {

const MainWindowControls& kMain = kMainWindowControls;

// Records whether the main window was enabled at the moment a child window was shown.
class ShowWatcher : public QObject {
 public:
  // The main window is held by bare pointer and not owned, so it has to outlive the watcher; the
  // tests declare main first for that reason.
  explicit ShowWatcher(QWidget* main) : main_(main) {}
  // Install this filter on the child window, not on main. A filter sees an event before the
  // watched object handles it, and passing the base class's result on leaves the event
  // undisturbed, so watching changes nothing in the window's own behaviour.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) mainEnabledAtShow = main_->isEnabled();
    return QObject::eventFilter(watched, event);
  }
  // Starts false, so true can only come from a Show event that arrived while main was still
  // enabled.
  bool mainEnabledAtShow = false;

 private:
  QWidget* main_;
};

// Looks through the whole tree below window for a control that matches both the type and the
// object name. A miss ends the program through qFatal instead of returning null, which is why
// callers use the result unchecked. Asking for the right name with the wrong class is a miss too.
template <class W>
W* child(QWidget* window, const QString& name) {
  W* w = window->findChild<W*>(name);
  if (!w) qFatal("no control %s", qPrintable(name));
  return w;
}

// Only for real push buttons. Links and the close control of the About window are labels, so those
// tests call QTest::mouseClick themselves.
void click(QWidget* window, const QString& button) {
  QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

// A window that leaves through deleteLater is destroyed only when its deferred delete event is
// delivered, and a test function does not return to an event loop in between. Sending these events
// by hand, for any receiver, lets a QPointer to a closed window become null before it is checked.
void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Packs n into four bytes of seven bits each, most significant first, leaving the top bit of each
// byte clear as ID3v2.4 sizes require. For n = 300 the low seven bits are 0x2C and the next seven
// are 2, giving 00 00 02 2C. Bits above the 28th are dropped.
QByteArray syncsafe(qsizetype n) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[3 - i] = static_cast<char>((n >> (7 * i)) & 0x7F);
  return bytes;
}

// Five frames of 128 kbit/s at 44.1 kHz behind an ID3v2.4 tag of UTF-8 text frames.
QByteArray mp3WithId3v2(const QList<QPair<QByteArray, QString>>& frames) {
  // The frames are collected first because the tag header in front of them has to state their
  // total size.
  QByteArray body;
  for (const auto& [id, text] : frames) {
    // The leading 3 is the ID3v2.4 mark for UTF-8 and counts towards the frame's size, while the
    // ten-byte frame header (id, size, two flag bytes) does not. A title of "Ti", U+202E and "tle"
    // is 2 + 3 + 3 = 8 bytes of UTF-8, so its size field says 9.
    const QByteArray data = '\x03' + text.toUtf8();
    body += id + syncsafe(data.size()) + QByteArray(2, '\0') + data;
  }
  // The length 6 is given explicitly because the literal holds zero bytes, at which a plain C
  // string would end. The size that follows leaves out the tag header's own ten bytes.
  QByteArray file = QByteArray("ID3\x04\x00\x00", 6) + syncsafe(body.size()) + body;
  // An unpadded Layer III frame takes 144 * 128000 / 44100 = 417 bytes, rounded down: the 4 header
  // bytes here plus 413 zeros. With another length the next header would not stand where a reader
  // expects it.
  for (int i = 0; i < 5; ++i) file += QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\0');
  return file;
}

// The bidirectional formatting characters, which would reorder the text around them.
bool holdsBidiControl(const QString& text) {
  // Comparing single UTF-16 units is enough, as all the characters looked for lie below U+10000
  // and never take a surrogate pair.
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    // The embeddings and overrides, the isolates, then the three single direction marks. The
    // joiner U+200C is not among them, so text that needs it still passes.
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
  });
}

}  // namespace

// Each private slot below is a test that Qt Test runs between init and cleanup, with a fresh
// FakeApp, so options, texts and dialog scripts never carry over from one test to the next. A test
// fills the dialog script, builds a MainWindow on the shared logic, drives the controls by object
// name, and then compares the widgets with the logic's state and with what the fakes recorded. The
// MainWindow is a local of the test, so it is gone before cleanup destroys the logic it refers to.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { app_ = std::make_unique<testing::FakeApp>(); }
  void cleanup() { app_.reset(); }

  void optionsShowsFirstThenDisablesAndOkEnables() {
    MainWindow main(app_->logic);
    main.show();
    ShowWatcher watcher(&main);
    // The options window exists before it is first opened, so the filter can be in place for its
    // very first Show event.
    main.optionsWindow()->installEventFilter(&watcher);
    click(&main, named(kMain.options));
    QVERIFY(watcher.mainEnabledAtShow);
    QVERIFY(main.optionsWindow()->isVisible());
    QVERIFY(!main.isEnabled());
    QVERIFY(main.optionsWindow()->isEnabled());
    click(main.optionsWindow(), named(kOptionsOk));
    QVERIFY(main.isEnabled());
    // This window is hidden rather than destroyed, so a pointer to it stays usable from one
    // opening to the next.
    QVERIFY(main.optionsWindow()->isHidden());
  }

  void optionsCloseBoxActsAsOk() {
    MainWindow main(app_->logic);
    main.show();
    click(&main, named(kMain.options));
    // The bitrate option is off in a fresh logic, so one click turns it on. A close that threw the
    // change away would fail both the check of the logic and that of the reopened window.
    child<QCheckBox>(main.optionsWindow(), flagOf(&PageOptions::bitrate))->click();
    main.optionsWindow()->close();
    QVERIFY(main.isEnabled());
    QVERIFY(app_->logic.options().bitrate);
    click(&main, named(kMain.options));
    QVERIFY(child<QCheckBox>(main.optionsWindow(), flagOf(&PageOptions::bitrate))->isChecked());
  }

  void titleDisablesFirstAndOkCopiesTheTexts() {
    MainWindow main(app_->logic);
    main.show();
    click(&main, named(kMain.pageTexts));
    // Held through a QPointer because this window is destroyed after it closes; the pointer has to
    // be fetched again at each opening.
    QPointer<PageTextsWindow> texts = main.pageTextsWindow();
    QVERIFY(texts && texts->isVisible());
    QVERIFY(!main.isEnabled());
    ShowWatcher watcher(&main);
    child<QLineEdit>(texts, textIn(kPageTextBoxes, &PageTexts::title))->setText(QStringLiteral("My Songs"));
    click(texts, named(kPageTextsOk));
    deleteClosed();
    QVERIFY(texts.isNull());
    QVERIFY(main.isEnabled());
    QCOMPARE(app_->logic.state().texts.title, std::string("My Songs"));
    QCOMPARE(child<QLineEdit>(&main, textIn(kPageTextsInForce, &PageTexts::title))->text(), QStringLiteral("My Songs"));

    // Opened again, it shows the defaults, and Ok without editing sets them back.
    click(&main, named(kMain.pageTexts));
    texts = main.pageTextsWindow();
    // The window is created by the click that opens it, so the filter can be installed only
    // afterwards. Hiding and showing it again gives the watcher a Show event to record while main
    // is disabled.
    texts->hide();
    texts->installEventFilter(&watcher);
    texts->show();
    QVERIFY(!watcher.mainEnabledAtShow);
    QCOMPARE(child<QLineEdit>(texts, textIn(kPageTextBoxes, &PageTexts::title))->text(),
             QStringLiteral("Shared Files"));
    click(texts, named(kPageTextsOk));
    QCOMPARE(app_->logic.state().texts.title, std::string("Shared Files"));
  }

  void titleEmptyBoxesGiveEmptyTexts() {
    MainWindow main(app_->logic);
    click(&main, named(kMain.pageTexts));
    PageTextsWindow* texts = main.pageTextsWindow();
    // The boxes open filled with the defaults, so each has to be cleared. An empty box must give
    // an empty text and not fall back to the default.
    for (const TextControl<PageTexts>& box : kPageTextBoxes) child<QLineEdit>(texts, named(box.name))->clear();
    click(texts, named(kPageTextsOk));
    QCOMPARE(app_->logic.state().texts.title, std::string());
    QCOMPARE(app_->logic.state().texts.head, std::string());
    QCOMPARE(app_->logic.state().texts.foot, std::string());
  }

  void titleCloseBoxKeepsTheTextsInForce() {
    MainWindow main(app_->logic);
    // Three different titles keep the outcomes apart: "Kept" if closing changes nothing, "Dropped"
    // if it acts as Ok, and "Shared Files" if it sets the default back.
    app_->logic.state().texts.title = "Kept";
    click(&main, named(kMain.pageTexts));
    QPointer<PageTextsWindow> texts = main.pageTextsWindow();
    child<QLineEdit>(texts, textIn(kPageTextBoxes, &PageTexts::title))->setText(QStringLiteral("Dropped"));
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
    QTest::mouseClick(child<QLabel>(about, named(kAboutControls.chatClientLink)), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(about, named(kAboutControls.homePageLink)), Qt::LeftButton);
    QVERIFY(about->isVisible());
    // The fake shell keeps the addresses in the order they were opened, so this checks the order
    // of the two links as well as their targets.
    QCOMPARE(app_->shell.urls, (std::vector<std::string>{std::string(kChatClientPage), std::string(kAuthorHomePage)}));
    QTest::mouseClick(child<QLabel>(about, named(kAboutControls.close)), Qt::LeftButton);
    deleteClosed();
    QVERIFY(about.isNull());
    QVERIFY(main.isEnabled());
  }

  void aboutClosedByTheWindowManagerActsAsClose() {
    MainWindow main(app_->logic);
    main.findChild<QAction*>(QStringLiteral("Aboutm"))->trigger();
    main.aboutWindow()->close();
    // Main has to be enabled by the time close() returns; no deferred delete has been delivered
    // yet.
    QVERIFY(main.isEnabled());
  }

  void optionsRulesAndValuesLastAcrossOpenings() {
    MainWindow main(app_->logic);
    click(&main, named(kMain.options));
    OptionsWindow* options = main.optionsWindow();
    child<QCheckBox>(options, flagOf(&PageOptions::javascript))->click();  // JavaScript off
    // An option ruled out by another is disabled but keeps its tick. Clearing the tick would lose
    // the user's choice, which has to come back when JavaScript is turned on again below.
    QVERIFY(!child<QCheckBox>(options, flagOf(&PageOptions::fadeOut))->isEnabled());
    QVERIFY(child<QCheckBox>(options, flagOf(&PageOptions::fadeOut))->isChecked());
    child<QCheckBox>(options, flagOf(&PageOptions::markLinks))->click();  // marker off
    // Everything that belongs to the link marker has to go grey with it: the mark text, both
    // colours and the extension list with its buttons and text box.
    for (const QString& name :
         {named(kLinkMarkBox.name), named(kExtensionControls.list),
          choiceOf(&PageOptions::markerColour, MarkerColour::black),
          choiceOf(&PageOptions::markerColour, MarkerColour::red), named(kExtensionControls.remove),
          named(kExtensionControls.add), named(kExtensionControls.typed)}) {
      QVERIFY2(!child<QWidget>(options, name)->isEnabled(), qPrintable(name));
    }
    click(options, named(kOptionsOk));
    click(&main, named(kMain.options));
    QVERIFY(!child<QCheckBox>(options, flagOf(&PageOptions::javascript))->isChecked());
    QVERIFY(!child<QCheckBox>(options, flagOf(&PageOptions::fadeIn))->isEnabled());
    QVERIFY(!app_->logic.options().javascript);
    // The logic too keeps the dependent value while JavaScript is off, so code that reads fadeOut
    // alone would still find it set.
    QVERIFY(app_->logic.options().fadeOut);
    child<QCheckBox>(options, flagOf(&PageOptions::javascript))->click();
    QVERIFY(child<QCheckBox>(options, flagOf(&PageOptions::fadeOut))->isEnabled());
    QVERIFY(child<QCheckBox>(options, flagOf(&PageOptions::fadeOut))->isChecked());
  }

  void addTypedExtensionSelectsItAndEmptiesTheBox() {
    // startUp asks for a directory through the dialog, so an answer has to be in the script
    // beforehand.
    app_->dialogs.script = {testing::chosen("/", "x")};
    MainWindow main(app_->logic);
    main.startUp();
    click(&main, named(kMain.options));
    OptionsWindow* options = main.optionsWindow();
    QTest::keyClicks(child<QLineEdit>(options, named(kExtensionControls.typed)), QStringLiteral(".mp3"));
    click(options, named(kExtensionControls.add));
    auto* list = child<QListWidget>(options, named(kExtensionControls.list));
    // Five extensions are there from the start, so the new one is sixth, at index 5. It is stored
    // without the dot that was typed, and the entries before it keep their selection.
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->item(5)->text(), QStringLiteral("mp3"));
    QVERIFY(list->item(5)->isSelected());
    QVERIFY(list->item(0)->isSelected() && list->item(1)->isSelected() && !list->item(2)->isSelected());
    QCOMPARE(child<QLineEdit>(options, named(kExtensionControls.typed))->text(), QString());
    QCOMPARE(app_->logic.options().markedExtensions.entries.back().text, std::string("mp3"));
  }

  void clickOnAnExtensionMakesItCurrentAndTurnsItOver() {
    app_->dialogs.script = {testing::chosen("/", "x")};
    MainWindow main(app_->logic);
    main.startUp();
    click(&main, named(kMain.options));
    auto* list = child<QListWidget>(main.optionsWindow(), named(kExtensionControls.list));
    // The items are painted in the list's viewport and are not widgets themselves, so the click
    // goes to the viewport at the centre of the item's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // References, not copies, so that the checks after Remove read the state as it then is.
    const MarkedExtensions& marked = app_->logic.options().markedExtensions;
    const int& current = app_->logic.state().currentExtension;
    QCOMPARE(current, 1);
    QVERIFY(!marked.entries[1].selected);
    click(main.optionsWindow(), named(kExtensionControls.remove));  // Remove
    // Remove goes by the current entry and not by the selection: entry 1 had just been deselected
    // and still is the one that goes. "shtml" moves up into its place, and -1 says that no entry
    // is current any more.
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(1)->text(), QStringLiteral("shtml"));
    QCOMPARE(current, -1);
  }

  void directoryMenuAfterCancelsListsTheChosenDirectory() {
    QTemporaryDir dir;
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    // Creating b before a shows that the list's order does not come from the order of creation.
    QFile(dir.filePath(QStringLiteral("b.mp3"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("a.mp3"))).open(QIODevice::WriteOnly);
    app_->dialogs.script = {std::nullopt};
    MainWindow main(app_->logic);
    main.startUp();
    QCOMPARE(child<QLineEdit>(&main, named(kMain.shownDirectory))->text(), QStringLiteral("/home/listener"));
    // A cancel at start-up is accepted after one dialog, and the window shows the directory the
    // logic was built with.
    QCOMPARE(app_->dialogs.shown, 1);
    // From the menu a cancel is not accepted: the dialog comes back until a file is chosen. Three
    // cancels and one choice make four dialogs, which with the one at start-up gives the five
    // checked below.
    app_->dialogs.script = {std::nullopt, std::nullopt, std::nullopt,
                            testing::chosen(dir.path().toStdString(), "a.mp3")};
    main.findChild<QAction*>(QStringLiteral("Directory"))->trigger();
    QCOMPARE(app_->dialogs.shown, 5);
    auto* list = child<QListWidget>(&main, named(kMain.files));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a.mp3"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.shownDirectory))->text(), dir.path() + "/");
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
    auto* list = child<QListWidget>(&main, named(kMain.files));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a.mp3"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.directory))->text(), dir.path() + "/");
    QCOMPARE(child<QLineEdit>(&main, named(kMain.shownDirectory))->text(), dir.path() + "/");
    QTemporaryDir other;
    // One cancel and one choice: the menu item asks again after a cancel even when the first
    // directory was given without a dialog.
    app_->dialogs.script = {std::nullopt, testing::chosen(other.path().toStdString(), "x")};
    main.findChild<QAction*>(QStringLiteral("Directory"))->trigger();
    QCOMPARE(app_->dialogs.shown, 2);
    QCOMPARE(child<QLineEdit>(&main, named(kMain.directory))->text(), other.path() + "/");
  }

  // Alt+F opens the File menu, its items answer to their letters, Ctrl+Q is Exit.
  void fileMenuKeys() {
    app_->dialogs.script = {testing::chosen("/", "x")};
    MainWindow main(app_->logic);
    main.startUp();
    main.show();
    // Shortcuts work only in the active window, so the keys have to wait until the window system
    // has made main active.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* file = main.findChild<QMenu*>(QStringLiteral("File"));
    QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    QSignalSpy directory(main.findChild<QAction*>(QStringLiteral("Directory")), &QAction::triggered);
    // The item really runs and asks for a directory, again after each cancel. An empty script
    // answers with cancels only, so there has to be a choice here before the key is pressed.
    app_->dialogs.script = {testing::chosen("/", "x")};
    QTest::keyClick(file, Qt::Key_D);
    QCOMPARE(directory.count(), 1);
    // An open menu takes the keyboard, so it has to be gone before Ctrl+Q is sent to main.
    QTRY_VERIFY(!file->isVisible());
    QSignalSpy exit(main.findChild<QAction*>(QStringLiteral("Exit")), &QAction::triggered);
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(exit.count(), 1);
  }

  void listClickShowsTheDetailsAndSearchingKeepsThemQuiet() {
    QTemporaryDir dir;
    QFile song(dir.filePath(QStringLiteral("song one.mp3")));
    song.open(QIODevice::WriteOnly);
    // A lone frame header is the whole file, hence the size of 4 below. Its third byte, 0x90,
    // holds bitrate index 9, which is 128 kbit/s in MPEG-1 Layer III.
    song.write("\xff\xfb\x90\x64", 4);
    song.close();
    QFile(dir.filePath(QStringLiteral("two.mp3"))).open(QIODevice::WriteOnly);
    app_->dialogs.script = {testing::chosen(dir.path().toStdString(), "x")};
    MainWindow main(app_->logic);
    main.startUp();
    main.show();
    auto* list = child<FileListBox>(&main, named(kMain.files));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // The address is the encoded form of the name, with the space turned into "+"; the file name
    // box keeps the space.
    QCOMPARE(child<QLineEdit>(&main, named(kMain.address))->text(), QStringLiteral("/song+one.mp3"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.size))->text(), QStringLiteral("4"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.bitrate))->text(), QStringLiteral("128bps"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.indexCount))->text(), QStringLiteral("1"));

    QTest::mouseClick(child<QCheckBox>(&main, named(kMain.searching)), Qt::LeftButton);
    QVERIFY(app_->logic.state().busy);
    // While the logic is busy, moving to another entry must not refresh the details, so the panel
    // still shows the first file.
    list->setCurrentEntry(1);
    QCOMPARE(child<QLineEdit>(&main, named(kMain.indexCount))->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.fileName))->text(), QStringLiteral("song one.mp3"));
  }

  // A name, its directory and its stream's tag that would read as other text: the list, the
  // paths and the details panel show each formatting character as U+FFFD, the joiners as they are.
  void namesAndTagsCannotReorderWhatTheWindowShows() {
    QTemporaryDir parent;
    const QString dir = parent.filePath(QString::fromUtf8("music\u2067x"));
    QVERIFY(QDir().mkdir(dir));
    QFile song(dir + QString::fromUtf8("/evil\u202Egpj.mp3"));
    QVERIFY(song.open(QIODevice::WriteOnly));
    // The title and artist carry characters that must be replaced. The album holds the joiner
    // U+200C between Arabic letters, where dropping it would change how the word is written, so it
    // has to come through unchanged.
    song.write(mp3WithId3v2({{"TIT2", QString::fromUtf8("Ti\u202Etle")},
                             {"TPE1", QString::fromUtf8("\u2066Artist\u2069\u200F")},
                             {"TALB", QString::fromUtf8("\u0645\u06CC\u200C\u062E")}}));
    song.close();
    app_->logic.options().advanced.accurateInfo = true;
    // The logic takes paths as bytes, so the name goes through Qt's file name encoding to match
    // the directory just made on disk.
    app_->dialogs.script = {testing::chosen(QFile::encodeName(dir).toStdString(), "x")};
    MainWindow main(app_->logic);
    main.startUp();
    child<FileListBox>(&main, named(kMain.files))->setCurrentEntry(0);

    const QString shownDir = parent.path() + QString::fromUtf8("/music\uFFFDx/");
    QCOMPARE(child<QListWidget>(&main, named(kMain.files))->item(0)->text(), QString::fromUtf8("evil\uFFFDgpj.mp3"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.directory))->text(), shownDir);
    QCOMPARE(child<QLineEdit>(&main, named(kMain.fileName))->text(), QString::fromUtf8("evil\uFFFDgpj.mp3"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.address))->text(), QString::fromUtf8("/evil\uFFFDgpj.mp3"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.songTitle))->text().trimmed(), QString::fromUtf8("Ti\uFFFDtle"));
    // Each formatting character gives one U+FFFD and none is dropped: U+2066 in front, then U+2069
    // and U+200F at the end, so three in all.
    QCOMPARE(child<QLineEdit>(&main, named(kMain.artist))->text().trimmed(),
             QString::fromUtf8("\uFFFDArtist\uFFFD\uFFFD"));
    QCOMPARE(child<QLineEdit>(&main, named(kMain.album))->text().trimmed(),
             QString::fromUtf8("\u0645\u06CC\u200C\u062E"));
    // Sweeps all the line edits of the window, so that a box not named above is covered as well,
    // and a failure reports the box's name.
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
    click(&main, named(kMain.play));
    // With no entry selected, Play must hand nothing to the shell. Checking this first also means
    // that the single path found below came from the second click.
    QVERIFY(app_->shell.files.empty());
    child<FileListBox>(&main, named(kMain.files))->setCurrentEntry(0);
    click(&main, named(kMain.play));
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
    const QString title = textIn(kPageTextBoxes, &PageTexts::title);
    QTest::newRow("options, Escape") << named(kMain.options) << "Form4" << flagOf(&PageOptions::bitrate)
                                     << int(Qt::Key_Escape) << true;
    QTest::newRow("page texts, Escape") << named(kMain.pageTexts) << "Form3" << title << int(Qt::Key_Escape) << true;
    QTest::newRow("page texts, Return") << named(kMain.pageTexts) << "Form3" << title << int(Qt::Key_Return) << false;
    QTest::newRow("About, Escape") << "Aboutm"
                                   << "Form2" << named(kAboutControls.contact) << int(Qt::Key_Escape) << true;
    QTest::newRow("advanced, Return on a box")
        << "mnuAdvanced"
        << "Form5" << flagOf(&AdvancedOptions::utf8) << int(Qt::Key_Return) << false;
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
    // The opener may name a menu item or a button. The action is looked up with findChild because
    // the child helper would end the program when the name turns out to be a button's.
    if (auto* item = main.findChild<QAction*>(opener)) {
      item->trigger();
    } else {
      click(&main, opener);
    }
    // This local hides the child helper for the rest of the function, so the control below is
    // found through the window itself.
    QPointer<QWidget> child;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == window && w->isVisible()) child = w;
    }
    QVERIFY(child);
    // The key goes straight to the control, so the test does not depend on which window is active.
    QTest::keyClick(child->findChild<QWidget*>(control), static_cast<Qt::Key>(key));
    deleteClosed();
    QCOMPARE(main.isEnabled(), left);
    // Both ways of leaving count: a window that destroys itself leaves the QPointer null, one that
    // is kept is merely hidden.
    QCOMPARE(!child || child->isHidden(), left);
    // "Kept" is not the default title, so a Return that pressed Ok in the page texts window would
    // show up here. The two flags show that no key ticked the box it was sent to.
    QCOMPARE(app_->logic.state().texts.title, std::string("Kept"));
    QVERIFY(!app_->logic.options().bitrate);
    QVERIFY(!app_->logic.options().advanced.utf8);
  }

 private:
  // Null except between init and cleanup. A new object for each test also resets the dialog count
  // and the shell's records.
  std::unique_ptr<testing::FakeApp> app_;
};

// Provides a main that sets up the Qt application and runs the slots. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
