// "Auto HTML" in the window writes the same bytes as the command line given the same options, and
// shows in one box what a recursive run left alone.
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "support/child_process.h"
#include "support/control_roles.h"
#include "support/fake_services.h"
#include "ui/advanced_options_window.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"

using namespace mp3tohtml;
using testing::choiceOf;
using testing::flagOf;
using testing::named;
using testing::textIn;

namespace {

// Drives the real main window over a fake app and checks what an "Auto HTML" click leaves behind.
// The comparison tests make two copies of one sample, run the window on the first and the command
// line as a child process on the second, then compare the written files byte for byte. The other
// tests build small directories of their own and look at the controls, the recorded messages and
// the paths handed to the fake shell. Options reach a run through clicks and typing, so a data row
// has to describe the same options twice: as controls and as arguments.
const MainWindowControls& kMain = kMainWindowControls;

constexpr const char* kEpoch = "1084223223";  // 05-10-2004 21:07:03 UTC, the fake app's clock

// Runs the sample script on a new directory under `parent` and returns its path. waitForFinished()
// is also false when the script could not start, and the process then ends at once, because a
// comparison over a half-made sample would tell nothing.
QString makeSample(const QTemporaryDir& parent, const QString& name) {
  const QString dir = parent.filePath(name);
  QProcess script;
  script.start(QStringLiteral(MP3TOHTML_SOURCE_DIR "/tools/make-sample.sh"), {dir});
  if (!script.waitForFinished(60000) || script.exitCode() != 0) qFatal("make-sample.sh failed");
  return dir;
}

// A file that cannot be opened yields a marker holding its path instead of empty bytes. Two
// missing files at different paths therefore never compare equal, and a caller can test for the
// "<missing" prefix.
QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing " + path.toUtf8() + ">");
  return file.readAll();
}

// Makes the parent directories first, so a test can name a file several levels down in one call. A
// short or failed write ends the process.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// Clicks 6 pixels from the left edge at half height, where a check box or option button has its
// indicator. Qt takes clicks only on the indicator and its label, so the centre of a wide control
// with a short text could miss.
void clickBox(QWidget* window, const QString& name) {
  auto* control = window->findChild<QAbstractButton*>(name);
  if (!control) qFatal("no control %s", qPrintable(name));
  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

// Through "Advanced...": the boxes clicked in order, the prefix typed unless empty, then OK.
void setAdvanced(MainWindow& main, const QStringList& clicks, const QString& prefix) {
  main.findChild<QAction*>(QStringLiteral("mnuAdvanced"))->trigger();
  AdvancedOptionsWindow* advanced = main.advancedWindow();
  for (const QString& name : clicks) clickBox(advanced, name);
  if (!prefix.isEmpty()) {
    auto* box = advanced->findChild<QLineEdit*>(named(kLinkPrefixText.name));
    // The typed prefix replaces the text already in the box; without the selection it would be
    // inserted into it.
    box->selectAll();
    QTest::keyClicks(box, prefix);
  }
  clickBox(advanced, named(kAdvancedOk));
  // Objects released with deleteLater() normally wait for the event loop, which a test function
  // does not return to between steps. Destroying them here keeps a second call from meeting
  // leftovers of the first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns an empty string for success and otherwise a description of the failure. Callers compare
// the result with QString(), so a failing run prints its exit code and error text in the test log.
QString runCli(const QStringList& arguments) {
  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Pins the child's clock to the time of the fake app, so that times taken from the clock agree
  // on both sides of a byte comparison.
  environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QLatin1String(kEpoch));
  // Being static, one directory serves all runs of this test program and is removed when the
  // program exits.
  static const QTemporaryDir cacheHome;  // the runs' own, not the user's
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome.path());
  cli.setProcessEnvironment(environment);
  cli.start(QStringLiteral(MP3TOHTML_CLI), arguments);
  if (!cli.waitForFinished(60000)) return QStringLiteral("did not finish");
  if (cli.exitCode() != 0)
    return QStringLiteral("exit %1: %2")
        .arg(cli.exitCode())
        .arg(QString::fromStdString(testing::withoutRootNotice(cli.readAllStandardError().toStdString())));
  return QString();
}

// Two copies of the sample, "window" and "cli", with the main window started on the first.
struct SampleRun {
  // The members below are initialised before this body runs, so both samples exist by now. The
  // dialog's answer is queued before startUp(), which leaves the window started on windowDir.
  SampleRun() {
    app.dialogs.script = {testing::chosen(windowDir.toStdString(), "Morning Song.mp3")};
    main.startUp();
    main.show();
  }
  // Declaration order matters here: the samples need `parent`, and the window needs `app`.
  // Destruction goes the other way, so the window goes before the logic it refers to, and the
  // directory is deleted last.
  QTemporaryDir parent;
  const QString windowDir = makeSample(parent, QStringLiteral("window"));
  const QString cliDir = makeSample(parent, QStringLiteral("cli"));
  testing::FakeApp app;
  MainWindow main{app.logic};
};

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and fills a
// table, and its partner then runs once per row, fetching the columns by name with the types
// declared there.
class AutoHtmlTest : public QObject {
  Q_OBJECT

 private slots:
  void sameBytesAsTheCommandLine_data() {
    QTest::addColumn<QStringList>("clicks");  // options window controls clicked, in order
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("defaults") << QStringList{} << QString() << QString() << QStringList{};
    // The order of clicks counts: the marquee is switched on before "bottom" is chosen, because
    // the position buttons take no input while it is off. The pop-up, hover and fade controls
    // likewise depend on scripts and style sheets, which this row leaves as they are.
    QTest::newRow("pop-ups, bitrate, bottom marquee, other colours")
        << QStringList{flagOf(&PageOptions::id3Popup),
                       flagOf(&PageOptions::bitrate),
                       flagOf(&PageOptions::marquee),
                       choiceOf(&PageOptions::marqueePosition, MarqueePosition::bottom),
                       choiceOf(&PageOptions::hoverColour, HoverColour::red),
                       choiceOf(&PageOptions::tableKeyColour, TableKeyColour::blue),
                       choiceOf(&PageOptions::linkColour, LinkColour::red),
                       choiceOf(&PageOptions::markerColour, MarkerColour::black),
                       flagOf(&PageOptions::fadeIn)}
        << QStringLiteral("list.htm") << QStringLiteral("My Songs")
        << QStringList{
               "--id3-popup", "--bitrate",          "--marquee", "--marquee-position", "bottom",  "--hover-colour",
               "red",         "--table-key-colour", "blue",      "--link-colour",      "red",     "--marker-colour",
               "black",       "--fade-in",          "-o",        "list.htm",           "--title", "My Songs"};
    // A click toggles, so these boxes start out on and one click matches one "--no-" argument:
    // clicking the css box stands for "--no-css". None of the six is disabled by switching off
    // another, so their order is free.
    QTest::newRow("everything switched off")
        << QStringList{flagOf(&PageOptions::skipPartial),  flagOf(&PageOptions::javascript),
                       flagOf(&PageOptions::css),          flagOf(&PageOptions::commas),
                       flagOf(&PageOptions::creationTime), flagOf(&PageOptions::markLinks)}
        << QString() << QString() << QStringList{"--no-skip-partial", "--no-javascript",    "--no-css",
                                                 "--no-commas",       "--no-creation-time", "--no-mark-links"};
  }

  void sameBytesAsTheCommandLine() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, output);
    QFETCH(QString, title);
    QFETCH(QStringList, arguments);
    SampleRun run;
    OptionsWindow* options = run.main.optionsWindow();
    QTest::mouseClick(run.main.findChild<QPushButton*>(named(kMain.options)), Qt::LeftButton);
    for (const QString& name : clicks) {
      auto* control = options->findChild<QAbstractButton*>(name);
      // Leaves the test with the control's name before a null pointer could be used in the click.
      QVERIFY2(control, qPrintable(name));
      QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    }
    QTest::mouseClick(options->findChild<QPushButton*>(named(kOptionsOk)), Qt::LeftButton);
    if (!title.isEmpty()) {
      QTest::mouseClick(run.main.findChild<QPushButton*>(named(kMain.pageTexts)), Qt::LeftButton);
      auto* box = run.main.pageTextsWindow()->findChild<QLineEdit*>(textIn(kPageTextBoxes, &PageTexts::title));
      box->setText(title);
      QTest::mouseClick(run.main.pageTextsWindow()->findChild<QPushButton*>(named(kPageTextsOk)), Qt::LeftButton);
    }
    if (!output.isEmpty()) {
      auto* name = run.main.findChild<QLineEdit*>(named(kMain.outputName));
      name->selectAll();
      QTest::keyClicks(name, output);
    }
    QTest::mouseClick(run.main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    QCOMPARE(run.app.messages.reasons, std::vector<std::string>{});
    // A row without an output name leaves the name box untouched, and the run then writes
    // index.html.
    const QString page = (output.isEmpty() ? QStringLiteral("index.html") : output);
    QCOMPARE(run.app.shell.files, std::vector<std::string>{(run.windowDir + "/" + page).toStdString()});
    // Checked without waiting: the run has to be finished by the time the mouse click returns, and
    // the file comparison below relies on that too.
    QVERIFY(!run.app.logic.state().busy);
    // Once the run is over the last entry is current, while the panel kept its boxes (no click
    // reached it) and Index Count shows the rows written.
    auto* list = run.main.findChild<QListWidget*>(named(kMain.files));
    QCOMPARE(list->currentRow(), list->count() - 1);
    QCOMPARE(run.main.findChild<QLineEdit*>(named(kMain.indexCount))->text(),
             QString::number(run.app.logic.state().indexCount.value_or(0)));
    QCOMPARE(run.main.findChild<QLineEdit*>(named(kMain.fileName))->text(), QString());

    // The directory goes last, after the row's options. It is the second copy, so the page just
    // written by the window is not in the command line's input.
    QCOMPARE(runCli(arguments + QStringList{run.cliDir}), QString());

    const QByteArray fromWindow = readAll(run.windowDir + "/" + page);
    // Two empty pages would compare equal, so a minimum size is asked for first.
    QVERIFY(fromWindow.size() > 500);
    // The two copies sit in directories named "window" and "cli", so a directory name that got
    // into the page would make the bytes differ.
    QCOMPARE(fromWindow, readAll(run.cliDir + "/" + page));
  }

  void advancedOptionsSameBytesAsTheCommandLine_data() {
    QTest::addColumn<QStringList>("clicks");  // advanced options boxes clicked, in order
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("written");  // files compared
    QTest::addColumn<QByteArray>("shown");     // on the page, so the options did reach the run
    // Traces one link: the prefix "/music/" comes first, the two UTF-8 bytes C3 A9 of the accented
    // letter become %C3%A9 and the space becomes %20. The visible text keeps the raw bytes and the
    // space.
    QTest::newRow("standard links, prefix, UTF-8")
        << QStringList{flagOf(&AdvancedOptions::standardLinks), flagOf(&AdvancedOptions::utf8)}
        << QStringLiteral("/music/") << QStringList{"--standard-links", "--link-prefix", "/music/", "--utf8"}
        << QStringList{"index.html"} << QByteArray("\"/music/Caf%C3%A9%20Blues.mp3\">Caf\xC3\xA9 Blues.mp3<");
    // With the playlist on, the run leaves a second file, which is compared as well, and the page
    // has to link to it.
    QTest::newRow("playlist, accurate info")
        << QStringList{flagOf(&AdvancedOptions::playlist), flagOf(&AdvancedOptions::accurateInfo)} << QString()
        << QStringList{"--playlist", "--accurate-info"} << QStringList{"index.html", "index.m3u"}
        << QByteArray("\"/index.m3u\"");
  }
  void advancedOptionsSameBytesAsTheCommandLine() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, prefix);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, shown);
    SampleRun run;
    setAdvanced(run.main, clicks, prefix);
    // The main window has to take input again once the advanced window is closed, or the click
    // below would start nothing.
    QVERIFY(run.main.isEnabled());
    QTest::mouseClick(run.main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    QCOMPARE(run.app.messages.reasons, std::vector<std::string>{});
    QCOMPARE(run.app.messages.notices, std::vector<std::string>{});
    QCOMPARE(runCli(arguments + QStringList{run.cliDir}), QString());
    for (const QString& name : written) {
      const QByteArray fromWindow = readAll(run.windowDir + "/" + name);
      QVERIFY2(!fromWindow.startsWith("<missing"), qPrintable(name));
      QCOMPARE(fromWindow, readAll(run.cliDir + "/" + name));
    }
    // Equal bytes alone would also result if both sides ignored the options, so the page must hold
    // a text that the options bring about.
    QVERIFY(readAll(run.windowDir + "/index.html").contains(shown));
  }

  // What the window shows once a run is over: Index Count at the rows written (empty for none),
  // the last entry walked as the list's current one without a click (the panel keeps the boxes
  // of the file clicked before), the directory again in the box over it, and the marked
  // extension compared last as the options window's current one.
  void whatTheWindowShowsAfterARun_data() {
    QTest::addColumn<QStringList>("files");  // in list order
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("comparedLast");   // html and htm are the selected extensions
    QTest::addColumn<bool>("lastVanishes");  // after the listing, before the run
    // z.html matches html, the extension at row 0, so comparing stops there.
    QTest::newRow("ends with a page") << QStringList{"a.mp3", "z.html"} << "2" << 0 << false;
    // z.mp3 matches neither extension, so it is compared with html and then htm, which leaves row
    // 1 current. All three files are counted.
    QTest::newRow("ends with a song") << QStringList{"a.html", "b.txt", "z.mp3"} << "3" << 1 << false;
    // The vanished z.mp3 is neither counted nor compared: the count is 1, and row 0 is left over
    // from a.html. It is still the last entry of the list, so it becomes the current one.
    QTest::newRow("ends with a file gone") << QStringList{"a.html", "z.mp3"} << "1" << 0 << true;
    QTest::newRow("empty") << QStringList{} << "" << -1 << false;
  }
  void whatTheWindowShowsAfterARun() {
    QFETCH(QStringList, files);
    QFETCH(QString, count);
    QFETCH(int, comparedLast);
    QFETCH(bool, lastVanishes);
    QTemporaryDir dir;
    for (const QString& name : files) writeFile(dir.filePath(name), QByteArray("\xff\xfb\x90\x64"));
    testing::FakeApp app;
    app.dialogs.script = {testing::chosen(dir.path().toStdString(), "x")};
    MainWindow main(app.logic);
    main.startUp();
    main.show();
    auto* list = main.findChild<QListWidget*>(named(kMain.files));
    QCOMPARE(list->count(), files.size());
    // Clicking the first entry fills the file name box, which must still show that file after the
    // run. The empty row has nothing to click.
    if (!files.isEmpty())
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    auto* shownDirectory = main.findChild<QLineEdit*>(named(kMain.shownDirectory));
    // Text the run has to overwrite; otherwise the later check would pass on what startUp() had
    // put there.
    shownDirectory->setText(QStringLiteral("typed over"));
    if (lastVanishes) QVERIFY(QFile::remove(dir.filePath(files.back())));

    QTest::mouseClick(main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    QCOMPARE(app.messages.reasons, std::vector<std::string>{});
    QCOMPARE(main.findChild<QLineEdit*>(named(kMain.indexCount))->text(), count);
    // For the empty directory this is 0 - 1 = -1, Qt's value for no current row. In the next check
    // files.value(0) gives an empty string there instead of reading past the end.
    QCOMPARE(list->currentRow(), files.size() - 1);
    QCOMPARE(main.findChild<QLineEdit*>(named(kMain.fileName))->text(), files.value(0));
    QCOMPARE(shownDirectory->text(), dir.path() + "/");
    QVERIFY(!main.findChild<QAbstractButton*>(named(kMain.searching))->isChecked());
    QTest::mouseClick(main.findChild<QPushButton*>(named(kMain.options)), Qt::LeftButton);
    QCOMPARE(main.optionsWindow()->findChild<QListWidget*>(named(kExtensionControls.list))->currentRow(), comparedLast);
  }

  // The page is written whether or not a browser shows it: when none could be started, a box
  // says where it is (once, for a recursive run's top page too).
  void aBoxSaysWhereThePageIsWhenNoBrowserShowsIt_data() {
    QTest::addColumn<bool>("browserStarts");
    QTest::addColumn<bool>("recursive");
    QTest::newRow("browser shows it") << true << false;
    QTest::newRow("no browser") << false << false;
    QTest::newRow("no browser, recursive") << false << true;
  }
  void aBoxSaysWhereThePageIsWhenNoBrowserShowsIt() {
    QFETCH(bool, browserStarts);
    QFETCH(bool, recursive);
    QTemporaryDir dir;
    // The accented letter makes the path in the notice and the one given to the shell depend on
    // correct UTF-8 conversion.
    const QString music = dir.filePath(QStringLiteral("Caf\u00E9"));
    writeFile(music + "/song.mp3", QByteArray("\xff\xfb\x90\x64"));
    writeFile(music + "/Album/one.mp3", QByteArray("\xff\xfb\x90\x64"));
    testing::FakeApp app;
    app.shell.starts = browserStarts;
    app.dialogs.script = {testing::chosen(music.toStdString(), "song.mp3")};
    MainWindow main(app.logic);
    main.startUp();
    main.show();
    if (recursive) setAdvanced(main, {flagOf(&AdvancedOptions::recursive)}, QString());
    QTest::mouseClick(main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    QVERIFY(QFile::exists(music + "/index.html"));
    // The fake shell records the path even when it reports that no browser started. Only the top
    // page is handed over, although the recursive row has a subdirectory with a song too.
    QCOMPARE(app.shell.files, std::vector<std::string>{(music + "/index.html").toStdString()});
    std::vector<std::string> expected;
    if (!browserStarts) {
      expected.push_back(
          QStringLiteral("The page was written to %1/index.html, but no web browser could be started to show it.")
              .arg(music)
              .toStdString());
    }
    // Compares the whole list, so a second box or one shown beside a working browser fails as
    // well.
    QCOMPARE(app.messages.notices, expected);
    QCOMPARE(app.messages.reasons, std::vector<std::string>{});
  }

  // A run that fails names the path and the cause under "Unexpected Error", as the command line
  // does, a control in a directory's name shown as the terminal shows it.
  void aFailedRunGivesTheReasonOfTheCommandLine() {
    QTemporaryDir parent;
    // The name holds a real escape character, which the reason must show as the four characters
    // \x1B.
    const QString dir = parent.filePath(QStringLiteral("a\x1b]0;b"));
    writeFile(dir + "/song.mp3", QByteArray("\xff\xfb\x90\x64"));
    QVERIFY(QDir().mkdir(dir + "/index.html"));  // the page's name is taken by a directory
    testing::FakeApp app;
    app.dialogs.script = {testing::chosen(dir.toStdString(), "song.mp3")};
    MainWindow main(app.logic);
    main.startUp();
    main.show();
    QTest::mouseClick(main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    QCOMPARE(app.messages.reasons.size(), std::size_t(1));
    const QString reason = QString::fromStdString(app.messages.reasons.front());
    // Only the end is compared, since the temporary directory's path differs from run to run.
    QVERIFY2(reason.endsWith(QStringLiteral("/a\\x1B]0;b/index.html: Is a directory")), qPrintable(reason));
    QCOMPARE(app.shell.files, std::vector<std::string>{});

    // The directory is passed with a trailing slash, yet the reason must equal the window's, in
    // which a single slash stands before index.html.
    const QString cli = runCli({dir + "/"});
    QCOMPARE(cli, QStringLiteral("exit 1: Unexpected Error: %1\n").arg(reason));
  }

  // Subdirectories holding a page this program did not write: left alone and named in one box, a
  // line each, even the one whose name holds a newline, and the one whose name would reorder its
  // line shown with U+FFFD; with "replace" on the same run replaces them and shows no box.
  void recursiveRunShowsWhatItLeftAloneInOneBox() {
    QTemporaryDir parent;
    const QString top = parent.filePath(QStringLiteral("tree"));
    const QByteArray handWritten("<html><body>Written by hand</body></html>\n");
    writeFile(top + "/song.mp3", QByteArray("\xff\xfb\x90\x64"));
    writeFile(top + "/Own Pages/a.mp3", QByteArray("\xff\xfb\x90\x64"));
    writeFile(top + "/Kept First/index.html", handWritten);
    writeFile(top + "/Kept\nSecond/index.html", handWritten);
    const QString third = top + QString::fromUtf8("/Kept\u202EThird");
    writeFile(third + "/index.html", handWritten);

    testing::FakeApp app;
    app.dialogs.script = {testing::chosen(top.toStdString(), "song.mp3")};
    MainWindow main(app.logic);
    main.startUp();
    main.show();
    setAdvanced(main, {flagOf(&AdvancedOptions::recursive)}, QString());
    QTest::mouseClick(main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    QCOMPARE(app.messages.notices.size(), std::size_t(1));
    // Three directories are left alone, so three lines are expected. A newline copied unescaped
    // from a name would make a fourth.
    const QStringList lines = QString::fromStdString(app.messages.notices.front()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.filter(QStringLiteral("Kept First")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("Kept\\x0ASecond")).size(), 1);
    QCOMPARE(lines.filter(QString::fromUtf8("Kept\uFFFDThird")).size(), 1);
    QCOMPARE(lines.filter(QChar(0x202E)).size(), 0);
    QCOMPARE(readAll(top + "/Kept First/index.html"), handWritten);
    QCOMPARE(readAll(top + "/Kept\nSecond/index.html"), handWritten);
    // "Own Pages" held a song but no page, so the run writes one there and does not list it.
    QVERIFY(QFile::exists(top + "/Own Pages/index.html"));

    // Only "replace" is clicked: recursion must still be on from the first visit, since a second
    // click on its box would switch it off.
    setAdvanced(main, {flagOf(&AdvancedOptions::force)}, QString());
    QTest::mouseClick(main.findChild<QPushButton*>(named(kMain.autoHtml)), Qt::LeftButton);
    // The recorded notices pile up over both runs, so a count still at 1 means that the second run
    // showed no box.
    QCOMPARE(app.messages.notices.size(), std::size_t(1));
    QVERIFY(readAll(top + "/Kept First/index.html") != handWritten);
    QVERIFY(readAll(top + "/Kept\nSecond/index.html") != handWritten);
    QVERIFY(readAll(third + "/index.html") != handWritten);
  }
};

// Supplies main() with an application object, which widgets need. The include after it brings in
// the generated meta-object code, needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AutoHtmlTest)
#include "auto_html_test.moc"
