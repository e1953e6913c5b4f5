// The main window's controls: name, kind, caption, tooltip, place in pixels at 96 dpi (twips / 15,
// rounded), and whether each starts enabled and shown. The rows are written out by hand from the
// design's layout table, not taken from the table the window is built from. Also: the kinds of
// the four windows, and that no caption is clipped.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "support/fake_services.h"
#include "support/layout_rows.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"

using namespace mp3tohtml;

// Checks the main window control by control, then the traits that the application's four windows
// have as windows, and last that their captions fit. mainWindow and windowKinds run once per row
// of their _data tables; the other slots run once. Each run makes its own fake services and
// windows, in that order, so the services are destroyed after the windows that were given them. No
// window is shown here, so the checks rest on properties set at construction.
class MainWindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // If this fails, Qt Test skips the other slots. The caption and font checks depend on it too,
  // since point sizes turn into pixels by this value: 7.5 points are 10 pixels at 96 dpi.
  void initTestCase() {
    // The rows are pixels at 96 dots per inch, the offscreen screen's.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
  }

  void mainWindow_data() {
    testing::layoutColumns();
    testing::layoutRow("Label1", "QLabel", "File Address", "", {80, 8, 105, 17});
    testing::layoutRow("Label2", "QLabel", "File Name", "", {240, 8, 89, 17});
    testing::layoutRow("Label3", "QLabel", " Size in bytes", "", {424, 8, 65, 41});
    testing::layoutRow("Text11", "QLineEdit", "", "Frequency", {312, 0, 57, 19});
    testing::layoutRow("Text10", "QLineEdit", "", "Bitrate", {368, 0, 49, 19});
    testing::layoutRow("Text1", "QLineEdit", "", "Escape Address (HTML)", {8, 24, 193, 19});
    testing::layoutRow("Text2", "QLineEdit", "", "Actual Filename", {208, 24, 209, 19});
    testing::layoutRow("Text3", "QLineEdit", "", "Size in bytes", {432, 24, 57, 19});
    // This disabled field and the next one, `displayed`, have the same rectangle. Each row is
    // looked up by name, so the overlap does not confuse the test.
    testing::layoutRow("txtpath", "QLineEdit", "", "Directory", {8, 48, 177, 19}, false);
    testing::layoutRow("displayed", "QLineEdit", "", "", {8, 48, 177, 19});
    testing::layoutRow("Text6", "QLineEdit", "", "Song Artist", {232, 48, 105, 19});
    testing::layoutRow("Text7", "QLineEdit", "", "Song Title", {344, 48, 105, 19});
    testing::layoutRow("Check2", "QCheckBox", "Check2", "ID3 Tag", {464, 48, 17, 17}, false);
    testing::layoutRow("File1", "QListWidget", "", "Directory Selected", {8, 72, 177, 71});
    testing::layoutRow("Command7", "QPushButton", "refresh", "Refresh the selected directory", {200, 72, 57, 17});
    testing::layoutRow("Check1", "QCheckBox", "Check1", "", {200, 72, 17, 17}, true, false);
    testing::layoutRow("Text9", "QLineEdit", "", "Date Created", {272, 72, 33, 19});
    testing::layoutRow("Command4", "QPushButton", "Play/Open File", "Play or Open selected file", {328, 72, 73, 33});
    testing::layoutRow("Text8", "QLineEdit", "", "Album", {416, 72, 73, 19});
    testing::layoutRow("Text5", "QLineEdit", "index.html", "Output File Name", {424, 96, 65, 19});
    testing::layoutRow("searching", "QCheckBox", "Check3", "", {192, 112, 9, 13});
    testing::layoutRow("Command3", "QPushButton", "Options", "Set advanced options for the HTML page",
                       {256, 112, 57, 25});
    testing::layoutRow("Command6", "QPushButton", "Auto HTML", "Generate HTML file", {328, 112, 81, 25});
    testing::layoutRow("Text4", "QLineEdit", "", "Index Count", {216, 120, 33, 19});
    testing::layoutRow("Label4", "QLabel", "Index", "", {186, 128, 49, 17});
    testing::layoutRow("Command8", "QPushButton", "title", "Change the HTML Title", {456, 124, 33, 15});
    // This field and the next two share one place and start hidden. Their box would run to x 456 +
    // 73 = 529 and y 128 + 19 = 147, past the client area of 493 by 143, so the shown flag matters
    // as much as the place.
    testing::layoutRow("title", "QLineEdit", "Shared Files", "", {456, 128, 73, 19}, true, false);
    testing::layoutRow("head", "QLineEdit", "Complete Directory", "", {456, 128, 73, 19}, true, false);
    testing::layoutRow("foot", "QLineEdit", testing::defaultFooterText(), "", {456, 128, 73, 19}, true, false);
    // Lines: from the left or top end point, one pixel thick, spanning both end points.
    testing::lineRow("Line1", {408, 120, 9, 1});
    // Lines that form one path share their corner pixel. Line1 covers x 408 to 416 at y 120, Line2
    // climbs from y 120 to 104 at x 416, and Line4 goes on to x 424, the left edge of Text5.
    testing::lineRow("Line2", {416, 104, 1, 17});
    testing::lineRow("Line3", {184, 96, 145, 1});
    testing::lineRow("Line4", {416, 104, 9, 1});
    testing::lineRow("Line5", {216, 40, 1, 17});
    // At y 130 this line is off the 8-pixel grid that the other lines' x and y keep to; it still
    // meets Command8, which covers y 124 to 138 and starts at x 456.
    testing::lineRow("Line6", {408, 130, 49, 1});
    testing::lineRow("Line7", {216, 56, 17, 1});
    testing::lineRow("Line8", {336, 56, 9, 1});
    testing::lineRow("Line9", {408, 64, 1, 17});
    testing::lineRow("Line10", {408, 80, 9, 1});
    testing::lineRow("Line11", {312, 128, 17, 1});
    testing::lineRow("Line12", {184, 104, 137, 1});
    testing::lineRow("Line13", {320, 104, 1, 17});
    testing::lineRow("Line14", {320, 120, 9, 1});
    testing::lineRow("Line15", {448, 56, 17, 1});
    testing::lineRow("Line16", {184, 80, 17, 1});
    testing::lineRow("Line17", {264, 64, 1, 17});
    testing::lineRow("Line18", {264, 80, 9, 1});
    testing::lineRow("Line19", {184, 128, 33, 1});
    testing::lineRow("Line20", {384, 16, 1, 9});
    testing::lineRow("Line21", {200, 32, 9, 1});
    testing::lineRow("Line22", {416, 32, 17, 1});
    testing::lineRow("Line23", {0, 56, 9, 1});
    testing::lineRow("Line24", {0, 56, 1, 57});
    testing::lineRow("Line25", {0, 112, 9, 1});
    testing::lineRow("Line26", {192, 40, 1, 17});
    testing::lineRow("Line27", {184, 56, 9, 1});
    testing::lineRow("Line28", {336, 16, 1, 9});
  }
  void mainWindow() {
    testing::FakeApp app;
    MainWindow window(app.logic);
    testing::checkLayoutRow(&window, "client");
  }

  // The size is taken from the inner `client` widget, the one mainWindow also passes to
  // checkLayoutRow, and not from the window. Equal minimum and maximum sizes mean the user cannot
  // resize it.
  void mainWindowKind() {
    testing::FakeApp app;
    MainWindow window(app.logic);
    QCOMPARE(window.windowTitle(), QStringLiteral("MP3 to HTML generator"));
    QCOMPARE(window.findChild<QWidget*>(QStringLiteral("client"))->size(), QSize(493, 143));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Window types share bits, so the whole type field is compared. Qt::Tool is 0xb and contains
    // Qt::Window, 0x1; a plain bit test would pass for a tool window as well.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    // An icon object can exist without an image, so a 48-pixel pixmap is requested; it is null if
    // nothing was loaded.
    QVERIFY(!window.windowIcon().pixmap(48).isNull());
    // The lookup is for QObject because menu actions are not widgets. The name goes along as the
    // message, so a failure tells which one is absent.
    for (const char* name : {"File", "Directory", "Exit", "About", "Aboutm"}) {
      QVERIFY2(window.findChild<QObject*>(QLatin1String(name)), name);
    }
  }

  void windowKinds_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Form2 About") << "Form2"
                                 << "About" << QSize(259, 137) << false;
    QTest::newRow("Form3 Title Rename") << "Form3"
                                        << "Title Rename" << QSize(254, 94) << true;
    QTest::newRow("Form4 Options") << "Form4"
                                   << "Options" << QSize(320, 289) << true;
  }
  // All the windows are built for each row and the row's name picks one. The last branch takes
  // every name other than Form2 and Form3, so a row for a further window needs its own branch. The
  // casts give the branches one common type.
  void windowKinds() {
    QFETCH(QString, window);
    QFETCH(QString, title);
    QFETCH(QSize, client);
    QFETCH(bool, closeBox);
    testing::FakeApp app;
    MainWindow main(app.logic);
    PageTexts texts;
    AboutWindow about(app.shell);
    PageTextsWindow pageTexts(texts);
    QWidget* w = window == "Form2"   ? static_cast<QWidget*>(&about)
                 : window == "Form3" ? static_cast<QWidget*>(&pageTexts)
                                     : static_cast<QWidget*>(main.optionsWindow());
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->size(), client);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->parentWidget() == nullptr);                       // a disabled main window must not disable it
    QCOMPARE(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // no task-bar entry
    QCOMPARE(bool(w->windowFlags() & Qt::WindowCloseButtonHint), closeBox);
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  }

  // pointSizeF is compared because 7.5 has no whole-number form, and it returns -1 for a font
  // sized in pixels, so the fonts have to be set in points. WindowText is the palette role a label
  // draws its text with.
  void aboutFonts() {
    testing::RecordingShell shell;
    AboutWindow window(shell);
    const QLabel* here = window.findChild<QLabel*>(QStringLiteral("Label2"));
    QCOMPARE(here->font().pointSizeF(), 12.0);
    QCOMPARE(here->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Label1"))->font().pointSizeF(), 7.5);
  }

  // No caption of a label, button or option button is wider than its box. The check boxes Check1,
  // Check2 and `searching` are drawn as the bare box: their captions were never meant to show.
  void captionsFit() {
    testing::FakeApp app;
    MainWindow main(app.logic);
    PageTexts texts;
    AboutWindow about(app.shell);
    PageTextsWindow pageTexts(texts);
    // Clipped captions are gathered as window.control and reported together at the end, so one run
    // lists them all.
    QStringList clipped;
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&about),
                            static_cast<QWidget*>(&pageTexts), static_cast<QWidget*>(main.optionsWindow())}) {
      for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // isHidden is true for a control hidden in its own right. isVisible would not do: it is
        // false for every control while its window is not shown.
        if (w->isHidden() || name == "Check2" || name == "searching") continue;
        const QFontMetrics metrics(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
          // The text is wrapped at the label's own width, and the height of 1000 leaves room for
          // all its lines. Too much text then shows as excess height, and a single word too long
          // for the box as excess width.
          const QRect needed = metrics.boundingRect(QRect(0, 0, w->width(), 1000), Qt::TextWordWrap, label->text());
          if (needed.width() > w->width() || needed.height() > w->height())
            clipped << window->objectName() + "." + name;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
          const bool wraps = name == "Check10" || name == "Check13";
          // This much of the width is not available to the caption: Command7, 57 wide, leaves 51
          // pixels, and Check10, 129 wide, leaves 110. Check10 and Check13 may wrap within that
          // room and are then limited by height; other captions are measured unwrapped.
          const int indicator = qobject_cast<QPushButton*>(w) ? 6 : 19;
          const int room = w->width() - indicator;
          const QRect needed =
              metrics.boundingRect(QRect(0, 0, room, 1000), wraps ? Qt::TextWordWrap : 0, button->text());
          if (needed.width() > room || needed.height() > w->height()) clipped << window->objectName() + "." + name;
        }
      }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char(' '))));
  }
};

QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
