// The controls of the options, page texts and About windows, row by row as the design's layout
// tables give them (pixels at 96 dpi, twips / 15 rounded), written out by hand.
#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "options/about_texts.h"
#include "support/fake_services.h"
#include "support/layout_rows.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"

using namespace mp3tohtml;

// Compares the controls of three windows with hand-written rows of name, kind, caption, tooltip
// and rectangle, some with enabled and shown flags and a parent. Qt Test runs a slot's _data
// partner once to fill a table, then the slot once per row. Each run builds its window anew and
// hands it to checkLayoutRow, which checks the current row, so no window state carries over and a
// failing row does not stop the next. optionsWindowValues works the same way for the checked
// state.
class ChildLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before the other slots and skips them if it fails, so a wrong screen scale
  // does not show up as many misplaced controls. A twip is 1/1440 inch, so at 96 dpi a pixel is
  // 1440 / 96 = 15 twips.
  void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0); }

  // Qt Test needs the columns before the first row, so layoutColumns comes first. Rectangles are
  // x, y, width, height; the flags after them are enabled, then shown. For a line edit the caption
  // column holds its starting text.
  void optionsWindow_data() {
    testing::layoutColumns();
    testing::layoutRow("Check1", "QCheckBox", "JavaScript Enabled on HTML",
                       "Enable or disable all javascript operations", {8, 0, 193, 17});
    testing::layoutRow("Check2", "QCheckBox", "Page fade in", "Page Fades In", {24, 16, 105, 17});
    testing::layoutRow("Check3", "QCheckBox", "Page fade out", "Page Fades Out", {24, 32, 97, 17});
    testing::layoutRow("Check11", "QCheckBox", "Additional Info (Buggy)", "ID3 tag info", {24, 48, 129, 17});
    testing::layoutRow("Check14", "QCheckBox", "Include bitrate with MP3s",
                       "Add the bitrate after the link in parenthesis. (Slows down directory parsing)",
                       {8, 64, 145, 17});
    testing::layoutRow("Option1", "QRadioButton", "Green Table Key", "Table header color green", {8, 80, 113, 17});
    testing::layoutRow("Option2", "QRadioButton", "Blue Table Key", "Table header color blue", {8, 96, 113, 17});
    testing::layoutRow("Check10", "QCheckBox", "Add commas to long filesizes: 1,234", "Commas to long file sizes",
                       {8, 112, 129, 33});
    testing::layoutRow("Frame4", "QFrame", "", "", {8, 144, 145, 33});
    testing::layoutRow("Check4", "QCheckBox", "Marquee this text at the:", "Displays marquee text", {8, 176, 137, 17});
    testing::layoutRow("Text1", "QLineEdit", "Welcome to my page!  Please feel free to browse my selection. ;-)", "",
                       {8, 192, 129, 19}, false);
    testing::layoutRow("Frame1", "QFrame", "", "", {8, 216, 89, 41});
    // The run of spaces inside the caption is part of the expected text. The box ends at 248 + 41
    // = 289, the client height windowKinds expects of this window.
    testing::layoutRow(
        "Check13", "QCheckBox", "Ignore files starting with underscore ( _ ) or ampersand    ( the \"And\" symbol )",
        "This option ignores partial downloads from various peer-to-peer programs such as winmx.", {8, 248, 169, 41});
    testing::layoutRow("Check5", "QCheckBox", "Include creation time",
                       "Puts the creation time at the very bottom of the page", {168, 16, 129, 17});
    testing::layoutRow("Check6", "QCheckBox", "CSS Styled links", "CSS styled links", {168, 32, 121, 17});
    testing::layoutRow("Frame2", "QFrame", "", "", {184, 48, 113, 49});
    testing::layoutRow("Frame3", "QFrame", "", "", {184, 96, 121, 49});
    testing::layoutRow("Frame5", "QFrame", "", "", {152, 152, 169, 61});
    testing::layoutRow("Command3", "QPushButton", "Remove", "Remove selected extension", {152, 224, 49, 25});
    testing::layoutRow("Command2", "QPushButton", "Add", "Add extension to the right", {208, 224, 49, 25});
    testing::layoutRow("Text3", "QLineEdit", "", "Extension to add", {272, 232, 41, 19});
    testing::layoutRow("Command1", "QPushButton", "OK", "Accept the changes", {224, 256, 73, 25});
    // The control rows from here on name a frame as parent, and x and y count from that frame's
    // corner: Option5 at (8, 16) in Frame1 at (8, 216) lies at (16, 232) in the window. Both flags
    // are spelled out because the parent comes after them.
    testing::layoutRow("Option4", "QRadioButton", "Top", "Marquee text at the top", {8, 0, 41, 17}, false, true,
                       "Frame1");
    testing::layoutRow("Option5", "QRadioButton", "Bottom", "Marquee text at the bottom", {8, 16, 57, 17}, false, true,
                       "Frame1");
    testing::layoutRow("check7", "QRadioButton", "Green Hover", "Mouse makes the link turn green", {8, 0, 105, 17},
                       true, true, "Frame2");
    testing::layoutRow("check8", "QRadioButton", "Blue Hover", "Mouse makes the link turn blue", {8, 16, 97, 17}, true,
                       true, "Frame2");
    testing::layoutRow("check9", "QRadioButton", "Red Hover", "Mouse makes the link turn red", {8, 32, 97, 17}, true,
                       true, "Frame2");
    testing::layoutRow("Option3", "QRadioButton", "Black Links", "Links are black", {8, 0, 97, 17}, true, true,
                       "Frame3");
    testing::layoutRow("Option6", "QRadioButton", "Red Links", "Links are red", {8, 16, 105, 17}, true, true, "Frame3");
    testing::layoutRow("Option7", "QRadioButton", "Blue Links", "Links are blue", {8, 32, 105, 17}, true, true,
                       "Frame3");
    testing::layoutRow("Option8", "QRadioButton", "Filesize in bytes", "Size shown in bytes", {8, 0, 105, 17}, true,
                       true, "Frame4");
    testing::layoutRow("Option9", "QRadioButton", "Filesize in KiloBytes", "Size shown in kilo bytes", {8, 16, 129, 17},
                       false, true, "Frame4");
    testing::layoutRow(
        "Check12", "QCheckBox", "Indicate websites by:",
        "Websites have a single character to their right to signify they are a link or have a certain file extension",
        {0, 0, 121, 13}, true, true, "Frame5");
    testing::layoutRow("Text2", "QLineEdit", "@", "Character to the left of the link with and extion selected below",
                       {120, 0, 17, 19}, true, true, "Frame5");
    testing::layoutRow("List1", "QListWidget", "", "Selected file extensions", {0, 16, 113, 43}, true, true, "Frame5");
    testing::layoutRow("Option10", "QRadioButton", "Black", "Character is black", {120, 24, 49, 17}, true, true,
                       "Frame5");
    testing::layoutRow("Option11", "QRadioButton", "Red", "Character is red", {120, 40, 49, 17}, true, true, "Frame5");
    // A line's length counts both end points. Line1 covers y 208 to 224, 17 pixels, and so reaches
    // the top of Command2 at 224; Line3 covers x 256 to 272, from the last pixel of Command2 to
    // the left edge of Text3.
    testing::lineRow("Line1", {232, 208, 1, 17});
    testing::lineRow("Line2", {176, 208, 1, 17});
    testing::lineRow("Line3", {256, 240, 17, 1});
  }
  void optionsWindow() {
    testing::FakeApp app;
    MainWindow main(app.logic);
    testing::checkLayoutRow(main.optionsWindow(), nullptr);
  }

  // The two lists together name each check box and option button of optionsWindow_data once, 13 on
  // and 12 off. Option buttons of one group exclude each other, so each group has one name in the
  // first list, such as Option1 in the window itself and Option4 in Frame1. Changing a group's
  // default means swapping two names.
  void optionsWindowValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("on");
    for (const char* name : {"Check1", "Check3", "Check13", "Check10", "Check6", "Check5", "Check12", "Option1",
                             "Option4", "check7", "Option3", "Option8", "Option11"}) {
      QTest::newRow(name) << QString::fromLatin1(name) << true;
    }
    for (const char* name : {"Check2", "Check11", "Check14", "Check4", "Option2", "Option5", "check8", "check9",
                             "Option6", "Option7", "Option9", "Option10"}) {
      QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
  }
  // QAbstractButton is a base of both QCheckBox and QRadioButton, so one lookup serves every row.
  // Checked is separate from enabled: Option4 is expected on here although its layout row has it
  // disabled.
  void optionsWindowValues() {
    QFETCH(QString, name);
    QFETCH(bool, on);
    testing::FakeApp app;
    MainWindow main(app.logic);
    auto* button = main.optionsWindow()->findChild<QAbstractButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->isChecked(), on);
  }

  void pageTextsWindow_data() {
    testing::layoutColumns();
    testing::layoutRow("Label1", "QLabel", "Title", "", {8, 3, 81, 17});
    testing::layoutRow("Text1", "QLineEdit", "Shared Files", "", {48, 0, 201, 19});
    testing::layoutRow("Label2", "QLabel", "Head", "", {8, 24, 57, 17});
    testing::layoutRow("Text2", "QLineEdit", "Complete Directory", "", {48, 24, 201, 19});
    testing::layoutRow("Label3", "QLabel", "Footer", "", {8, 48, 41, 17});
    testing::layoutRow("Text3", "QLineEdit", testing::defaultFooterText(), "", {48, 48, 201, 19});
    testing::layoutRow("Command1", "QPushButton", "Ok", "", {184, 72, 57, 17});
  }
  // The window is built from a default PageTexts, so the rows also pin those defaults. The main
  // window's title, head and foot rows expect the same three texts, so a changed default touches
  // both tests.
  void pageTextsWindow() {
    PageTexts texts;
    PageTextsWindow window(texts);
    testing::checkLayoutRow(&window, nullptr);
  }

  void aboutWindow_data() {
    testing::layoutColumns();
    testing::layoutRow("Label1", "QLabel", QString::fromUtf8(kAboutDedication.data(), kAboutDedication.size()), "",
                       {8, 8, 249, 33});
    testing::layoutRow("Label2", "QLabel", "Here", "", {80, 24, 41, 25});
    testing::layoutRow("Label3", "QLabel", QString::fromUtf8(kAboutCredits.data(), kAboutCredits.size()), "",
                       {16, 64, 241, 49});
    testing::layoutRow("Text1", "QLineEdit", QString::fromUtf8(kAboutContact.data(), kAboutContact.size()), "",
                       {48, 112, 161, 19});
    testing::layoutRow("Label4", "QLabel", " My Site", "", {0, 112, 41, 17});
    testing::layoutRow("Label5", "QLabel", " Close", "", {224, 112, 33, 17});
  }
  void aboutWindow() {
    testing::RecordingShell shell;
    AboutWindow window(shell);
    testing::checkLayoutRow(&window, nullptr);
  }
};

// The macro supplies main(), which creates the application object before the slots run. The moc
// include after it is needed because a Q_OBJECT class defined in a .cpp file has its meta-object
// code compiled in with it.
QTEST_MAIN(ChildLayoutTest)
#include "child_layout_test.moc"
