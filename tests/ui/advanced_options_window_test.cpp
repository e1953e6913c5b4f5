// The advanced options window: its controls row by row (pixels at 96 dpi, written out by hand),
// its kind, the File menu item that opens it, how it is left, and what it stores.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include "support/control_roles.h"
#include "support/fake_services.h"
#include "support/layout_rows.h"
#include "ui/advanced_options_window.h"
#include "ui/main_window.h"

using namespace mp3tohtml;
using testing::choiceOf;
using testing::flagOf;
using testing::named;

namespace {

// Compared whole with the recorded notice, so a change of the window's wording has to be made here
// too.
constexpr const char* kRefusalText =
    "A link prefix must start and end with \"/\", without \"//\", for example / or /music/rock/.";

// Looks a control up by object name and type. A missing one ends the program through qFatal, so
// callers use the result without a null check.
template <class W>
W* child(QWidget* window, const QString& name) {
  W* w = window->findChild<W*>(name);
  if (!w) qFatal("no control %s", qPrintable(name));
  return w;
}

// Presses 6 pixels from the left edge, where a check box or radio button has its indicator. In the
// middle of a wide box the press could fall beyond a short caption, outside the part that reacts.
void click(QWidget* window, const QString& name) {
  QAbstractButton* button = child<QAbstractButton>(window, name);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The insertion replaces the selection, so the old text goes even when the new text is empty.
void type(QWidget* window, const QString& box, const QString& text) {
  auto* edit = child<QLineEdit>(window, box);
  edit->selectAll();
  edit->insert(text);  // as typed, non-ASCII letters too
}

// No event loop runs between a test's steps, so a deleteLater() would stay pending. Sending the
// deferred deletions of all objects by hand destroys a closed window now, before the checks look
// at it.
void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// trigger() runs the connected slots before it returns, so the window must exist by the next line.
// A disabled menu item would open nothing and end in the qFatal.
AdvancedOptionsWindow* openAdvanced(MainWindow& main) {
  main.findChild<QAction*>(QStringLiteral("mnuAdvanced"))->trigger();
  AdvancedOptionsWindow* window = main.advancedWindow();
  if (!window) qFatal("Advanced... opened no window");
  return window;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// row starts with a new FakeApp and no options or notices carry over from the row before.
class AdvancedOptionsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The rectangles and the font measurements below hold at 96 dpi only. When this check fails, Qt
  // Test runs none of the test functions.
  void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0); }
  void init() { app_ = std::make_unique<testing::FakeApp>(); }
  void cleanup() { app_.reset(); }

  // The rectangles are x, y, width, height. The left column ends at x = 257 (8 + 249, 80 + 177,
  // 184 + 73) and the right one at 357 (272 + 85), so a control that is moved or widened should
  // keep these edges.
  void layout_data() {
    testing::layoutColumns();
    testing::layoutRow(
        "chkStandardLinks", "QCheckBox", "Standard links (RFC 3986, charset declared)",
        "Percent-encode the link addresses as today's web servers expect, and declare the page's charset",
        {8, 8, 249, 17});
    testing::layoutRow("lblLinkPrefix", "QLabel", "Link prefix:", "", {8, 31, 65, 17});
    testing::layoutRow("txtLinkPrefix", "QLineEdit", "/",
                       "Where the directory is served, e.g. /music/rock/ (starts and ends with /)", {80, 28, 177, 19});
    testing::layoutRow("chkUtf8", "QCheckBox", "UTF-8 page", "Write the page in UTF-8 instead of Windows-1252",
                       {8, 52, 249, 17});
    testing::layoutRow("chkAccurateInfo", "QCheckBox", "Accurate audio info (TagLib)",
                       "Bitrate, sampling rate and ID3v2 tags read from the audio stream", {8, 68, 249, 17});
    testing::layoutRow("chkPlaylist", "QCheckBox", "Playlist (index.m3u and \"Play all\")",
                       "Also write the playlist index.m3u, linked by \"Play all\" above the table", {8, 84, 249, 17});
    testing::layoutRow("chkRecursive", "QCheckBox", "Recursive (a page in every subdirectory)",
                       "Also write a page in every subdirectory", {8, 100, 249, 17});
    // Indented by 16 pixels under the recursion box and narrower by as much: 24 + 233 is again
    // 257. The last argument sets this row apart from the others, as the box takes no input while
    // recursion is off, which is the default.
    testing::layoutRow("chkForce", "QCheckBox", "Replace pages not written by this program",
                       "In subdirectories, replace pages of the output name that this program did not write",
                       {24, 116, 233, 17}, false);
    testing::layoutRow("cmdOk", "QPushButton", "OK", "Accept the changes", {103, 140, 73, 25});
    testing::layoutRow("cmdCancel", "QPushButton", "Cancel", "Discard the changes", {184, 140, 73, 25});
    testing::layoutRow("lblPageStyle", "QLabel", "Page style:", "", {272, 8, 85, 17});
    testing::layoutRow("optClassic", "QRadioButton", "Classic", "The classic page, byte for byte", {272, 28, 85, 17});
    testing::layoutRow("optModern", "QRadioButton", "Modern", "A page with a player, tag columns, sorting and a filter",
                       {272, 44, 85, 17});
    testing::layoutRow("lblClassicOnly", "QLabel", "The Options window's settings change the classic page only.", "",
                       {272, 68, 85, 69});
  }
  // Runs once for each row of layout_data(), on a window built from default options without a main
  // window.
  void layout() {
    AdvancedOptions options;
    AdvancedOptionsWindow window(options, app_->messages);
    testing::checkLayoutRow(&window, nullptr);
  }

  void windowKind() {
    AdvancedOptions options;
    AdvancedOptionsWindow window(options, app_->messages);
    QCOMPARE(window.windowTitle(), QStringLiteral("Advanced options"));
    // The outermost controls plus a margin of 8: 272 + 85 + 8 = 365 across and 140 + 25 + 8 = 173
    // down.
    QCOMPARE(window.size(), QSize(365, 173));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.parentWidget() == nullptr);  // a disabled main window must not disable it
    // Qt's window types share bits, and Qt::Tool contains those of Qt::Dialog. The masked value is
    // therefore compared whole; testing for a common bit would let a dialog pass.
    QCOMPARE(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // 7.5 points are 10 pixels at 96 dpi.
    QCOMPARE(window.font().pointSizeF(), 7.5);
  }

  // Every caption fits its box, beside the check box's indicator; all but the note under the page
  // style in one line.
  void captionsFit() {
    AdvancedOptions options;
    AdvancedOptionsWindow window(options, app_->messages);
    QStringList clipped;
    // Names are collected and checked once at the end, so a failure lists all the clipped controls
    // and not just the first. Widgets that are neither labels nor buttons, such as the prefix box,
    // are passed over.
    for (QWidget* w : window.findChildren<QWidget*>()) {
      const QFontMetrics metrics(w->font());
      if (auto* label = qobject_cast<QLabel*>(w)) {
        // Wrapped as the label wraps: one a line high must then hold it in one line.
        const QRect needed = metrics.boundingRect(QRect(0, 0, w->width(), 1000), Qt::TextWordWrap, label->text());
        if (needed.width() > w->width() || needed.height() > w->height()) clipped << w->objectName();
      } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A push button gives up 6 pixels of its width, a check box or radio button 19 for the
        // indicator and its gap. The indented box of 233 pixels thus leaves 214 for its caption.
        const int room = w->width() - (qobject_cast<QPushButton*>(w) ? 6 : 19);
        // Without the wrap flag the caption is measured in one piece, so one that is too long
        // shows up as too wide and not as too high.
        const QRect needed = metrics.boundingRect(QRect(0, 0, room, 1000), 0, button->text());
        if (needed.width() > room || needed.height() > w->height()) clipped << w->objectName();
      }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char(' '))));
  }

  // The captions as they are seen, without their mnemonics' marks.
  void fileMenuHoldsAdvancedBeforeExit() {
    MainWindow main(app_->logic);
    const auto seen = [](QString caption) { return caption.remove(QLatin1Char('&')); };
    QStringList items;
    // A separator is an action as well and would appear as an empty item, so the comparison also
    // fails when one is added to the menu.
    for (const QAction* action : main.findChild<QMenu*>(QStringLiteral("File"))->actions())
      items << seen(action->text());
    QCOMPARE(items, (QStringList{"Directory", "Advanced...", "Exit"}));
    QCOMPARE(seen(main.findChild<QAction*>(QStringLiteral("mnuAdvanced"))->text()), QStringLiteral("Advanced..."));
  }

  // Every way out enables the main window again and destroys the window; only OK stores.
  void leaving_data() {
    // Holds the object name of a button to click, or a way that has a branch of its own in
    // leaving(). The last branch takes whatever is left for a button's name, so a new row needs an
    // existing button or a new branch.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("stored");
    QTest::newRow("OK") << named(kAdvancedOk) << true;
    QTest::newRow("Cancel") << named(kAdvancedCancel) << false;
    QTest::newRow("close box") << "" << false;
    QTest::newRow("Return in the prefix box") << "Return" << true;
    QTest::newRow("Escape") << "Escape" << false;
  }
  void leaving() {
    QFETCH(QString, way);
    QFETCH(bool, stored);
    MainWindow main(app_->logic);
    main.show();
    // A QPointer turns null when its window is destroyed, which is what the check after leaving
    // relies on; a plain pointer would dangle there.
    QPointer<AdvancedOptionsWindow> window = openAdvanced(main);
    QVERIFY(window->isVisible());
    QVERIFY(window->isEnabled());
    QVERIFY(!main.isEnabled());
    // Each of the three edits departs from its default (UTF-8 off, classic, "/"), so a stored edit
    // and a discarded one can be told apart. UTF-8 has to be clicked before Modern, which disables
    // that box.
    click(window, flagOf(&AdvancedOptions::utf8));
    click(window, choiceOf(&AdvancedOptions::style, PageStyle::modern));
    type(window, named(kLinkPrefixText.name), QStringLiteral("/music/"));
    if (way.isEmpty()) {
      window->close();
    } else if (way == "Return") {
      // The keys go to a control inside the window and not to the window itself, as they would
      // from a user's focus.
      QTest::keyClick(child<QLineEdit>(window, named(kLinkPrefixText.name)), Qt::Key_Return);
    } else if (way == "Escape") {
      QTest::keyClick(child<QCheckBox>(window, flagOf(&AdvancedOptions::utf8)), Qt::Key_Escape);
    } else {
      click(window, way);
    }
    deleteClosed();
    QVERIFY(window.isNull());
    QVERIFY(main.isEnabled());
    QCOMPARE(app_->logic.options().advanced.utf8, stored);
    QVERIFY(app_->logic.options().advanced.style == (stored ? PageStyle::modern : PageStyle::classic));
    QCOMPARE(app_->logic.options().advanced.linkPrefix, std::string(stored ? "/music/" : "/"));
    QVERIFY(app_->messages.notices.empty());
  }

  // The boxes show the options in force; OK stores each box; the next opening shows them again.
  void controlsAndOptionsRoundTrip() {
    // A reference to the options that the window edits, so after OK the same name shows what was
    // stored.
    AdvancedOptions& inForce = app_->logic.options().advanced;
    inForce.standardLinks = true;
    inForce.linkPrefix = "/music/rock/";
    inForce.playlist = true;
    inForce.recursive = true;
    inForce.style = PageStyle::modern;
    MainWindow main(app_->logic);
    AdvancedOptionsWindow* window = openAdvanced(main);
    QVERIFY(child<QRadioButton>(window, choiceOf(&AdvancedOptions::style, PageStyle::modern))->isChecked());
    QVERIFY(!child<QRadioButton>(window, choiceOf(&AdvancedOptions::style, PageStyle::classic))->isChecked());
    QCOMPARE(child<QLineEdit>(window, named(kLinkPrefixText.name))->text(), QStringLiteral("/music/rock/"));
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::playlist))->isChecked());
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::recursive))->isChecked());
    QVERIFY(!child<QCheckBox>(window, flagOf(&AdvancedOptions::force))->isChecked());
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::force))->isEnabled());
    // Modern holds three of the boxes checked and disabled. Back in Classic they show their own
    // values again, and the clicks below can reach them.
    click(window, choiceOf(&AdvancedOptions::style, PageStyle::classic));
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::standardLinks))->isChecked());
    QVERIFY(!child<QCheckBox>(window, flagOf(&AdvancedOptions::utf8))->isChecked());
    QVERIFY(!child<QCheckBox>(window, flagOf(&AdvancedOptions::accurateInfo))->isChecked());

    // Flips each box once. Force comes first and recursion last, because switching recursion off
    // disables the force box and a click on it would then be lost.
    for (const QString& box : {flagOf(&AdvancedOptions::force), flagOf(&AdvancedOptions::standardLinks),
                               flagOf(&AdvancedOptions::utf8), flagOf(&AdvancedOptions::accurateInfo),
                               flagOf(&AdvancedOptions::playlist), flagOf(&AdvancedOptions::recursive)}) {
      click(window, box);
    }
    type(window, named(kLinkPrefixText.name), QStringLiteral("/Música/"));
    click(window, named(kAdvancedOk));
    deleteClosed();
    QVERIFY(inForce.style == PageStyle::classic);
    QVERIFY(!inForce.standardLinks);
    // The prefix is stored as UTF-8 whatever the page's charset: the letter ú becomes the two
    // bytes C3 BA.
    QCOMPARE(inForce.linkPrefix, std::string("/M\xC3\xBAsica/"));
    QVERIFY(inForce.utf8);
    QVERIFY(inForce.accurateInfo);
    QVERIFY(!inForce.playlist);
    QVERIFY(!inForce.recursive);
    QVERIFY(inForce.force);  // kept while recursion is off, as a disabled box keeps its value

    // A second window, filled from the stored options. Force comes back checked yet disabled,
    // since recursion was stored as off.
    window = openAdvanced(main);
    QVERIFY(!child<QCheckBox>(window, flagOf(&AdvancedOptions::standardLinks))->isChecked());
    QCOMPARE(child<QLineEdit>(window, named(kLinkPrefixText.name))->text(), QStringLiteral("/Música/"));
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::utf8))->isChecked());
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::accurateInfo))->isChecked());
    QVERIFY(!child<QCheckBox>(window, flagOf(&AdvancedOptions::playlist))->isChecked());
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::force))->isChecked());
    QVERIFY(!child<QCheckBox>(window, flagOf(&AdvancedOptions::force))->isEnabled());
  }

  // A modern page always has standard links, UTF-8 and accurate info: Modern shows the three on
  // and takes no clicks on them; Classic shows them as they were, in this opening and the next.
  void modernChecksAndDisablesWhatItAlwaysHas() {
    const QStringList implied = {flagOf(&AdvancedOptions::standardLinks), flagOf(&AdvancedOptions::utf8),
                                 flagOf(&AdvancedOptions::accurateInfo)};
    // Writes the three boxes in the order of the list above, with "-" after a disabled one: "off
    // on off" is UTF-8 alone checked and all three enabled, "on- on- on-" is what Modern shows.
    const auto shown = [&](QWidget* window) {
      QString text;
      for (const QString& box : implied) {
        auto* check = child<QCheckBox>(window, box);
        text += QLatin1String(check->isChecked() ? "on" : "off") + QLatin1String(check->isEnabled() ? "" : "-") + ' ';
      }
      return text.trimmed();
    };
    // One box on between two that are off, so restoring the user's values cannot be confused with
    // setting all three alike.
    app_->logic.options().advanced.utf8 = true;
    MainWindow main(app_->logic);
    AdvancedOptionsWindow* window = openAdvanced(main);
    QCOMPARE(shown(window), QStringLiteral("off on off"));
    click(window, choiceOf(&AdvancedOptions::style, PageStyle::modern));
    QCOMPARE(shown(window), QStringLiteral("on- on- on-"));
    // Disabled boxes ignore the mouse. The return to Classic below also proves that these clicks
    // did not alter the remembered values.
    for (const QString& box : implied) click(window, box);
    QCOMPARE(shown(window), QStringLiteral("on- on- on-"));
    QVERIFY(child<QCheckBox>(window, flagOf(&AdvancedOptions::playlist))->isEnabled());
    click(window, choiceOf(&AdvancedOptions::style, PageStyle::classic));
    QCOMPARE(shown(window), QStringLiteral("off on off"));
    // Changes one value in Classic just before going to Modern and accepting. What is stored must
    // be off, on, on as last chosen, and not the three checks that Modern displays.
    click(window, flagOf(&AdvancedOptions::accurateInfo));
    click(window, choiceOf(&AdvancedOptions::style, PageStyle::modern));
    click(window, named(kAdvancedOk));
    deleteClosed();
    const AdvancedOptions& stored = app_->logic.options().advanced;
    QVERIFY(stored.style == PageStyle::modern);
    QVERIFY(!stored.standardLinks && stored.utf8 && stored.accurateInfo);  // the classic page's, kept

    window = openAdvanced(main);
    QCOMPARE(shown(window), QStringLiteral("on- on- on-"));
    click(window, choiceOf(&AdvancedOptions::style, PageStyle::classic));
    QCOMPARE(shown(window), QStringLiteral("off on on"));
  }

  // Follows the force box through recursion off, on and off again: a click while it is disabled
  // has no effect, and a check made while it was enabled stays when it is disabled again.
  void forceTakesInputOnlyWithRecursion() {
    MainWindow main(app_->logic);
    AdvancedOptionsWindow* window = openAdvanced(main);
    auto* force = child<QCheckBox>(window, flagOf(&AdvancedOptions::force));
    QVERIFY(!force->isEnabled());
    click(window, flagOf(&AdvancedOptions::force));
    QVERIFY(!force->isChecked());
    click(window, flagOf(&AdvancedOptions::recursive));
    QVERIFY(force->isEnabled());
    click(window, flagOf(&AdvancedOptions::force));
    QVERIFY(force->isChecked());
    click(window, flagOf(&AdvancedOptions::recursive));
    QVERIFY(!force->isEnabled());
    QVERIFY(force->isChecked());
  }

  // "//" starts and ends with a slash and is still refused for its empty segment, while the
  // default "/" is valid. The row with a leading blank requires that the prefix is not trimmed
  // before it is checked.
  void invalidPrefixIsRefusedAndTheWindowStays_data() {
    QTest::addColumn<QString>("prefix");
    QTest::newRow("empty") << "";
    QTest::newRow("no leading slash") << "music/";
    QTest::newRow("no trailing slash") << "/music";
    QTest::newRow("empty segment") << "/music//rock/";
    QTest::newRow("only two slashes") << "//";
    QTest::newRow("blank before the slash") << " /music/";
  }
  void invalidPrefixIsRefusedAndTheWindowStays() {
    QFETCH(QString, prefix);
    MainWindow main(app_->logic);
    main.show();
    QPointer<AdvancedOptionsWindow> window = openAdvanced(main);
    click(window, flagOf(&AdvancedOptions::utf8));
    type(window, named(kLinkPrefixText.name), prefix);
    click(window, named(kAdvancedOk));
    // Needed although the window should stay: had OK closed it by mistake, its deletion would
    // still be pending and the next checks would find it alive.
    deleteClosed();
    QCOMPARE(app_->messages.notices, std::vector<std::string>{kRefusalText});
    QVERIFY(window && window->isVisible());
    QVERIFY(!main.isEnabled());
    // A refusal stores nothing at all, not even the valid change to the UTF-8 box.
    QVERIFY(!app_->logic.options().advanced.utf8);
    QCOMPARE(app_->logic.options().advanced.linkPrefix, std::string("/"));
    QCOMPARE(child<QLineEdit>(window, named(kLinkPrefixText.name))->text(), prefix);

    // Correcting the prefix in the same window is enough. The UTF-8 check made before the refusal
    // is still there and gets stored now, and the count of notices stays at one.
    type(window, named(kLinkPrefixText.name), QStringLiteral("/music/"));
    click(window, named(kAdvancedOk));
    deleteClosed();
    QVERIFY(window.isNull());
    QVERIFY(main.isEnabled());
    QVERIFY(app_->logic.options().advanced.utf8);
    QCOMPARE(app_->logic.options().advanced.linkPrefix, std::string("/music/"));
    QCOMPARE(app_->messages.notices.size(), std::size_t(1));
  }

 private:
  // Made in init() and released in cleanup(). The main windows are locals of the test functions,
  // so they are gone before the logic they refer to.
  std::unique_ptr<testing::FakeApp> app_;
};

// The class with Q_OBJECT is defined in a source file, so the code that moc generates for it has
// to be included below, after the definition; without it the program would not link.
QTEST_MAIN(AdvancedOptionsWindowTest)
#include "advanced_options_window_test.moc"
