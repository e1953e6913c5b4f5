// The options windows' control table: which controls take input when, and what each option
// button stores.
#include <QAbstractButton>
#include <QCheckBox>
#include <QtTest>

#include "support/control_roles.h"
#include "support/fake_services.h"
#include "ui/advanced_options_window.h"
#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/options_window.h"

using namespace mp3tohtml;
using testing::choiceOf;
using testing::flagOf;
using testing::named;

// Builds the options windows directly from option records and checks which controls are enabled,
// then checks the choice table without a window. No clicks are made, so what is tested is the
// state a window has right after construction. The record and the `current` variable are passed in
// from outside and are declared before the window, so they outlive it. Registering the member
// pointer type here lets a test table carry a flag as a column.
Q_DECLARE_METATYPE(bool PageOptions::*)

class OptionRulesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a flag with the controls that obey it. A control newly tied to one of these
  // flags belongs in that flag's list.
  void followersTakeInputExactlyWhenTheFlagIsOn_data() {
    QTest::addColumn<bool PageOptions::*>("flag");
    QTest::addColumn<QStringList>("follows");
    QTest::newRow("Scripts") << &PageOptions::javascript
                             << QStringList{flagOf(&PageOptions::fadeIn), flagOf(&PageOptions::fadeOut),
                                            flagOf(&PageOptions::id3Popup)};
    QTest::newRow("Marquee") << &PageOptions::marquee
                             << QStringList{named(kMarqueeTextBox.name),
                                            choiceOf(&PageOptions::marqueePosition, MarqueePosition::top),
                                            choiceOf(&PageOptions::marqueePosition, MarqueePosition::bottom)};
    QTest::newRow("Hover") << &PageOptions::css
                           << QStringList{choiceOf(&PageOptions::hoverColour, HoverColour::green),
                                          choiceOf(&PageOptions::hoverColour, HoverColour::blue),
                                          choiceOf(&PageOptions::hoverColour, HoverColour::red)};
    QTest::newRow("Marker") << &PageOptions::markLinks
                            << QStringList{named(kLinkMarkBox.name),
                                           named(kExtensionControls.list),
                                           choiceOf(&PageOptions::markerColour, MarkerColour::black),
                                           choiceOf(&PageOptions::markerColour, MarkerColour::red),
                                           named(kExtensionControls.remove),
                                           named(kExtensionControls.add),
                                           named(kExtensionControls.typed)};
  }
  // Builds a new window for both states of the flag and leaves the other options at their
  // defaults. Testing off as well as on catches a control that ignores the flag and merely happens
  // to be in the right state.
  void followersTakeInputExactlyWhenTheFlagIsOn() {
    QFETCH(bool PageOptions::*, flag);
    QFETCH(QStringList, follows);
    for (const bool on : {false, true}) {
      PageOptions options;
      options.*flag = on;
      int current = -1;
      OptionsWindow window(options, current);
      for (const QString& name : follows)
        QVERIFY2(window.findChild<QWidget*>(name)->isEnabled() == on, qPrintable(name));
    }
  }

  // Switches off all four flags that have followers, then expects the remaining controls to stay
  // enabled. The four flags' own boxes are among them, since a disabled one could never be
  // switched on again.
  void noRuleTouchesTheOthersAndKiloBytesNeverTakesInput() {
    PageOptions off;
    off.javascript = off.marquee = off.css = off.markLinks = false;
    int current = -1;
    OptionsWindow allOff(off, current);
    // Option8, bytes, has no option behind it: the layout's row checks it.
    for (const QString& name :
         {choiceOf(&PageOptions::tableKeyColour, TableKeyColour::green),
          choiceOf(&PageOptions::tableKeyColour, TableKeyColour::blue),
          choiceOf(&PageOptions::linkColour, LinkColour::black), choiceOf(&PageOptions::linkColour, LinkColour::red),
          choiceOf(&PageOptions::linkColour, LinkColour::blue), QStringLiteral("Option8"),
          flagOf(&PageOptions::creationTime), flagOf(&PageOptions::commas), flagOf(&PageOptions::skipPartial),
          flagOf(&PageOptions::bitrate), flagOf(&PageOptions::javascript), flagOf(&PageOptions::marquee),
          flagOf(&PageOptions::css), flagOf(&PageOptions::markLinks)}) {
      QVERIFY2(allOff.findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
    }
    PageOptions on;
    on.marquee = true;
    // "Option9" is looked at in two windows, with the marquee on and with all four flags off, to
    // show that it stays disabled in both.
    OptionsWindow marquee(on, current);
    QVERIFY(!marquee.findChild<QWidget*>(QStringLiteral("Option9"))->isEnabled());
    QVERIFY(!allOff.findChild<QWidget*>(QStringLiteral("Option9"))->isEnabled());
  }

  void eachChoiceStoresItsOwnValue() {
    // Walks the whole table, so a choice added later is covered without a change here. Each one
    // starts from a fresh record, so no earlier choice can influence it.
    for (const ChoiceControl<PageOptions>& choice : kOptionChoices) {
      PageOptions options;
      choice.turnOn(options);
      QVERIFY2(choice.isOn(options), qPrintable(qtText(choice.name)));
    }
  }

  // With default options recursion is off, so the "replace" box starts disabled while the
  // recursion box takes input. A test that wants to click "replace" has to switch recursion on
  // first.
  void onlyReplaceFollowsRecursion() {
    testing::RecordingMessages messages;
    AdvancedOptions options;
    AdvancedOptionsWindow window(options, messages);
    QVERIFY(!window.findChild<QCheckBox*>(flagOf(&AdvancedOptions::force))->isEnabled());
    QVERIFY(window.findChild<QCheckBox*>(flagOf(&AdvancedOptions::recursive))->isEnabled());
  }
};

QTEST_MAIN(OptionRulesTest)
#include "option_rules_test.moc"
