// Each control's role pinned to the objectName the windows have always given it: the other tests
// find controls by role, so a wrong name in the control table fails here.
#include <QtTest>

#include "support/control_roles.h"

using namespace mp3tohtml;
using namespace mp3tohtml::testing;

// Compares the objectName that each role helper finds with a name spelled out by hand. The data
// slot builds one row per control, grouped by window, and the test slot checks one row at a time.
// No window is created: the names come straight from the control tables the windows are built on.
// When a control is renamed on purpose, its table entry and its row here have to change together.
class ControlNamesTest : public QObject {
  Q_OBJECT

 private slots:
  // A name is unique only within its window. "Text1" appears for the options, page texts, About
  // and main windows, so a role has to be looked up in the right window.
  void eachRoleHasItsObjectName_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("objectName");
    // `what` only labels the row in the test log. The role is already looked up when the row is
    // built, so a field absent from its table aborts the program before a single row is compared.
    const auto row = [](const char* what, const QString& role, const char* name) {
      QTest::newRow(what) << role << QString::fromLatin1(name);
    };
    // The options window.
    row("javascript", flagOf(&PageOptions::javascript), "Check1");
    row("fade in", flagOf(&PageOptions::fadeIn), "Check2");
    row("fade out", flagOf(&PageOptions::fadeOut), "Check3");
    row("ID3 pop-up", flagOf(&PageOptions::id3Popup), "Check11");
    row("bitrate", flagOf(&PageOptions::bitrate), "Check14");
    row("skip partial", flagOf(&PageOptions::skipPartial), "Check13");
    row("commas", flagOf(&PageOptions::commas), "Check10");
    row("css", flagOf(&PageOptions::css), "Check6");
    row("marquee", flagOf(&PageOptions::marquee), "Check4");
    row("creation time", flagOf(&PageOptions::creationTime), "Check5");
    row("mark links", flagOf(&PageOptions::markLinks), "Check12");
    // Option buttons are found by what they do. The helper sets the field to another value, 0 or,
    // if the wanted value is itself 0, 1, then applies each button to a copy and takes the first
    // that produces the wanted value. A button storing the wrong colour therefore fails here as
    // well.
    row("table key green", choiceOf(&PageOptions::tableKeyColour, TableKeyColour::green), "Option1");
    row("table key blue", choiceOf(&PageOptions::tableKeyColour, TableKeyColour::blue), "Option2");
    row("marquee top", choiceOf(&PageOptions::marqueePosition, MarqueePosition::top), "Option4");
    row("marquee bottom", choiceOf(&PageOptions::marqueePosition, MarqueePosition::bottom), "Option5");
    // These three names begin with a small letter, unlike "Check6" or "Check10". The comparison
    // and Qt's findChild() both tell case apart, so the spelling has to stay exact.
    row("hover green", choiceOf(&PageOptions::hoverColour, HoverColour::green), "check7");
    row("hover blue", choiceOf(&PageOptions::hoverColour, HoverColour::blue), "check8");
    row("hover red", choiceOf(&PageOptions::hoverColour, HoverColour::red), "check9");
    row("links black", choiceOf(&PageOptions::linkColour, LinkColour::black), "Option3");
    row("links red", choiceOf(&PageOptions::linkColour, LinkColour::red), "Option6");
    row("links blue", choiceOf(&PageOptions::linkColour, LinkColour::blue), "Option7");
    row("marker black", choiceOf(&PageOptions::markerColour, MarkerColour::black), "Option10");
    row("marker red", choiceOf(&PageOptions::markerColour, MarkerColour::red), "Option11");
    // named() searches nothing; it only converts the table entry's name to a QString. It serves
    // controls that have a constant of their own.
    row("marquee text", named(kMarqueeTextBox.name), "Text1");
    row("marker", named(kLinkMarkBox.name), "Text2");
    row("extensions", named(kExtensionControls.list), "List1");
    row("extension typed", named(kExtensionControls.typed), "Text3");
    row("add", named(kExtensionControls.add), "Command2");
    row("remove", named(kExtensionControls.remove), "Command3");
    row("options OK", named(kOptionsOk), "Command1");
    // The advanced options window.
    row("standard links", flagOf(&AdvancedOptions::standardLinks), "chkStandardLinks");
    row("utf8", flagOf(&AdvancedOptions::utf8), "chkUtf8");
    row("accurate info", flagOf(&AdvancedOptions::accurateInfo), "chkAccurateInfo");
    row("playlist", flagOf(&AdvancedOptions::playlist), "chkPlaylist");
    row("recursive", flagOf(&AdvancedOptions::recursive), "chkRecursive");
    row("force", flagOf(&AdvancedOptions::force), "chkForce");
    row("link prefix", named(kLinkPrefixText.name), "txtLinkPrefix");
    // The style buttons have their own choice table, picked by the overload of choiceOf() that
    // takes a PageStyle field.
    row("classic", choiceOf(&AdvancedOptions::style, PageStyle::classic), "optClassic");
    row("modern", choiceOf(&AdvancedOptions::style, PageStyle::modern), "optModern");
    row("advanced OK", named(kAdvancedOk), "cmdOk");
    row("advanced cancel", named(kAdvancedCancel), "cmdCancel");
    // The page texts window.
    row("title box", textIn(kPageTextBoxes, &PageTexts::title), "Text1");
    row("head box", textIn(kPageTextBoxes, &PageTexts::head), "Text2");
    row("foot box", textIn(kPageTextBoxes, &PageTexts::foot), "Text3");
    row("page texts OK", named(kPageTextsOk), "Command1");
    // The About window.
    row("chat client link", named(kAboutControls.chatClientLink), "Label2");
    row("home page link", named(kAboutControls.homePageLink), "Label4");
    row("about close", named(kAboutControls.close), "Label5");
    row("dedication", named(kAboutControls.dedication), "Label1");
    row("credits", named(kAboutControls.credits), "Label3");
    row("contact", named(kAboutControls.contact), "Text1");
    // The main window.
    const MainWindowControls& main = kMainWindowControls;
    row("address", named(main.address), "Text1");
    row("file name", named(main.fileName), "Text2");
    row("size", named(main.size), "Text3");
    row("artist", named(main.artist), "Text6");
    row("song title", named(main.songTitle), "Text7");
    row("album", named(main.album), "Text8");
    row("year", named(main.year), "Text9");
    row("bitrate box", named(main.bitrate), "Text10");
    row("frequency", named(main.frequency), "Text11");
    // Also the name of the "fade in" box in the options window; the two never clash because they
    // belong to different windows.
    row("has tag", named(main.hasTag), "Check2");
    row("directory", named(main.directory), "txtpath");
    row("shown directory", named(main.shownDirectory), "displayed");
    row("index count", named(main.indexCount), "Text4");
    row("output name", named(main.outputName), "Text5");
    row("startup done", named(main.startupDone), "Check1");
    row("searching", named(main.searching), "searching");
    row("files", named(main.files), "File1");
    row("options", named(main.options), "Command3");
    row("play", named(main.play), "Command4");
    row("auto html", named(main.autoHtml), "Command6");
    row("refresh", named(main.refresh), "Command7");
    row("page texts", named(main.pageTexts), "Command8");
    // The same PageTexts fields as in the page texts window, but searched for in
    // kPageTextsInForce, so the names found are those of the main window.
    row("title in force", textIn(kPageTextsInForce, &PageTexts::title), "title");
    row("head in force", textIn(kPageTextsInForce, &PageTexts::head), "head");
    row("foot in force", textIn(kPageTextsInForce, &PageTexts::foot), "foot");
  }
  void eachRoleHasItsObjectName() {
    QFETCH(QString, role);
    QFETCH(QString, objectName);
    QCOMPARE(role, objectName);
  }
};

QTEST_MAIN(ControlNamesTest)
#include "control_names_test.moc"
