// The options windows' control table: which controls take input when, and what each option
// button stores.
#include <QAbstractButton>
#include <QCheckBox>
#include <QtTest>

#include "support/fake_services.h"
#include "ui/advanced_options_window.h"
#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/options_window.h"

using namespace mp3tohtml;

Q_DECLARE_METATYPE(bool PageOptions::*)

class OptionRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void followersTakeInputExactlyWhenTheFlagIsOn_data() {
    QTest::addColumn<bool PageOptions::*>("flag");
    QTest::addColumn<QStringList>("follows");
    QTest::newRow("Scripts") << &PageOptions::javascript << QStringList{"Check2", "Check3", "Check11"};
    QTest::newRow("Marquee") << &PageOptions::marquee << QStringList{"Text1", "Option4", "Option5"};
    QTest::newRow("Hover") << &PageOptions::css << QStringList{"check7", "check8", "check9"};
    QTest::newRow("Marker") << &PageOptions::markLinks
                            << QStringList{"Text2", "List1", "Option10", "Option11", "Command3", "Command2", "Text3"};
  }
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

  void noRuleTouchesTheOthersAndKiloBytesNeverTakesInput() {
    PageOptions off;
    off.javascript = off.marquee = off.css = off.markLinks = false;
    int current = -1;
    OptionsWindow allOff(off, current);
    for (const char* name : {"Option1", "Option2", "Option3", "Option6", "Option7", "Option8", "Check5", "Check10",
                             "Check13", "Check14", "Check1", "Check4", "Check6", "Check12"}) {
      QVERIFY2(allOff.findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    }
    PageOptions on;
    on.marquee = true;
    OptionsWindow marquee(on, current);
    QVERIFY(!marquee.findChild<QWidget*>(QStringLiteral("Option9"))->isEnabled());
    QVERIFY(!allOff.findChild<QWidget*>(QStringLiteral("Option9"))->isEnabled());
  }

  void eachChoiceStoresItsOwnValue() {
    for (const ChoiceControl<PageOptions>& choice : kOptionChoices) {
      PageOptions options;
      choice.turnOn(options);
      QVERIFY2(choice.isOn(options), qPrintable(qtText(choice.name)));
    }
  }

  void onlyReplaceFollowsRecursion() {
    testing::RecordingMessages messages;
    AdvancedOptions options;
    AdvancedOptionsWindow window(options, messages);
    QVERIFY(!window.findChild<QCheckBox*>(QStringLiteral("chkForce"))->isEnabled());
    QVERIFY(window.findChild<QCheckBox*>(QStringLiteral("chkRecursive"))->isEnabled());
  }
};

QTEST_MAIN(OptionRulesTest)
#include "option_rules_test.moc"
