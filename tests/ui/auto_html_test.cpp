// "Auto HTML" in the window writes the same bytes as the command line given the same options.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "support/fake_services.h"
#include "ui/form1.h"
#include "ui/form3.h"
#include "ui/form4.h"

using namespace mp3tohtml;

namespace {

constexpr const char* kEpoch = "1084223223";  // 05-10-2004 21:07:03 UTC, the fake app's clock

QString makeSample(const QTemporaryDir& parent, const QString& name) {
  const QString dir = parent.filePath(name);
  QProcess script;
  script.start(QStringLiteral(MP3TOHTML_SOURCE_DIR "/tools/make-sample.sh"), {dir});
  if (!script.waitForFinished(60000) || script.exitCode() != 0) qFatal("make-sample.sh failed");
  return dir;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing " + path.toUtf8() + ">");
  return file.readAll();
}

}  // namespace

class AutoHtmlTest : public QObject {
  Q_OBJECT

 private slots:
  void sameBytesAsTheCommandLine_data() {
    QTest::addColumn<QStringList>("clicks");  // options window controls clicked, in order
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("defaults") << QStringList{} << QString() << QString() << QStringList{};
    QTest::newRow("pop-ups, bitrate, bottom marquee, other colours")
        << QStringList{"Check11", "Check14", "Check4", "Option5", "check9", "Option2", "Option6", "Option10", "Check2"}
        << QStringLiteral("list.htm") << QStringLiteral("My Songs")
        << QStringList{"--id3-popup",    "--bitrate",        "--marquee",          "--marquee-position",
                       "bottom",         "--hover-colour",   "red",                "--table-key-colour",
                       "blue",           "--link-colour",    "red",                "--marker-colour",
                       "black",          "--fade-in",        "-o",                 "list.htm",
                       "--title",        "My Songs"};
    QTest::newRow("everything switched off")
        << QStringList{"Check13", "Check1", "Check6", "Check10", "Check5", "Check12"} << QString() << QString()
        << QStringList{"--no-skip-partial", "--no-javascript",   "--no-css",
                       "--no-commas",       "--no-creation-time", "--no-mark-links"};
  }

  void sameBytesAsTheCommandLine() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, output);
    QFETCH(QString, title);
    QFETCH(QStringList, arguments);
    QTemporaryDir parent;
    const QString windowDir = makeSample(parent, QStringLiteral("window"));
    const QString cliDir = makeSample(parent, QStringLiteral("cli"));

    testing::FakeApp app;
    app.dialogs.script = {testing::chosen(windowDir.toStdString(), "Morning Song.mp3")};
    Form1 main(app.logic);
    main.startUp();
    main.show();
    Form4* options = main.optionsWindow();
    QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    for (const QString& name : clicks) {
      auto* control = options->findChild<QAbstractButton*>(name);
      QVERIFY2(control, qPrintable(name));
      QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    }
    QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    if (!title.isEmpty()) {
      QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("Command8")), Qt::LeftButton);
      auto* box = main.pageTextsWindow()->findChild<QLineEdit*>(QStringLiteral("Text1"));
      box->setText(title);
      QTest::mouseClick(main.pageTextsWindow()->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    }
    if (!output.isEmpty()) {
      auto* name = main.findChild<QLineEdit*>(QStringLiteral("Text5"));
      name->selectAll();
      QTest::keyClicks(name, output);
    }
    QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("Command6")), Qt::LeftButton);
    QCOMPARE(app.messages.reasons, std::vector<std::string>{});
    const QString page = (output.isEmpty() ? QStringLiteral("index.html") : output);
    QCOMPARE(app.shell.files, std::vector<std::string>{(windowDir + "//" + page).toStdString()});
    QVERIFY(!app.logic.state().searching);
    // The walk went through the list's click handling: the last entry is current, while the
    // panel kept its boxes and Index Count shows the rows written.
    auto* list = main.findChild<QListWidget*>(QStringLiteral("File1"));
    QCOMPARE(list->currentRow(), list->count() - 1);
    QCOMPARE(main.findChild<QLineEdit*>(QStringLiteral("Text4"))->text(),
             QString::number(app.logic.state().v));
    QCOMPARE(main.findChild<QLineEdit*>(QStringLiteral("Text2"))->text(), QString());

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QLatin1String(kEpoch));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(MP3TOHTML_CLI), arguments + QStringList{cliDir});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    const QByteArray fromWindow = readAll(windowDir + "/" + page);
    QVERIFY(fromWindow.size() > 500);
    QCOMPARE(fromWindow, readAll(cliDir + "/" + page));
  }
};

QTEST_MAIN(AutoHtmlTest)
#include "auto_html_test.moc"
