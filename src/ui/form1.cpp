/*
 * Ties the main window's widgets to MainLogic. A handler typically calls the logic and then copies
 * the resulting state back into the boxes, so the state lives in the logic and the widgets mirror
 * it. During an automatic run the logic calls back into walked, which moves the list's current
 * entry and so passes through the same click handler as the user's clicks. Opening another window
 * disables this one until that window's left signal arrives.
 */
#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>

#include <optional>

#include "app/main_logic.h"
#include "text/shown_text.h"
#include "ui/control_builder.h"
#include "ui/file_list_box.h"
#include "ui/form1_layout.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"
#include "ui/form5.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

// Least time between two repaints of the count during a run; entries reached sooner are still made
// current but leave the count as it was.
constexpr int kCountRepaintMs = 100;

// File names and directories are bytes; the boxes show them decoded.
QString fromBytes(std::string_view bytes) {
  // The length is passed along because a string_view need not end in a zero byte.
  // onOutputNameEdited does the reverse with encodeName.
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
QString fromText(const std::string& text) { return QString::fromStdString(text); }
// A missing count gives an empty box, while a count of zero shows "0".
QString countText(std::optional<std::uint64_t> count) { return count ? QString::number(*count) : QString(); }
// Names, paths and tags, and the address made of a name, as they are shown everywhere.
QString shownBytes(std::string_view bytes) { return fromBytes(shownText(bytes)); }

// A box shows the start of a long text (tag fields end in blanks), as the original boxes did.
void showText(QLineEdit* box, const QString& text) {
  // setText does not raise textEdited, so filling the output name box from here never calls
  // onOutputNameEdited.
  box->setText(text);
  box->setCursorPosition(0);
}

template <class Widget>
Widget* control(QWidget* client, const char* name) {
  // Finds only what buildControls has already created and named; an unknown name or a wrong widget
  // type gives null.
  return client->findChild<Widget*>(QLatin1String(name));
}

}  // namespace

// The order of the steps matters: the menu bar's height places the client area, the controls must
// exist before they are looked up, and showState writes to them, so it comes last.
Form1::Form1(MainLogic& logic) : logic_(logic) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("MP3 to HTML generator"));
  QIcon icon(QStringLiteral(":/mp3tohtml/mp3tohtml.svg"));
  icon.addFile(QStringLiteral(":/mp3tohtml/mp3tohtml-48.png"));
  setWindowIcon(icon);

  m_menuBar = new QMenuBar(this);
  m_menuBar->setObjectName(QStringLiteral("menuBar"));
  m_menuBar->setNativeMenuBar(false);  // a global menu would change the client area's place
  m_File = m_menuBar->addMenu(QStringLiteral("File"));
  m_File->setObjectName(QStringLiteral("File"));
  m_Directory = m_File->addAction(QStringLiteral("Directory"));
  m_Directory->setObjectName(QStringLiteral("Directory"));
  m_mnuAdvanced = m_File->addAction(QStringLiteral("Advanced..."));
  m_mnuAdvanced->setObjectName(QStringLiteral("mnuAdvanced"));
  m_Exit = m_File->addAction(QStringLiteral("Exit"));
  m_Exit->setObjectName(QStringLiteral("Exit"));
  m_About = m_menuBar->addMenu(QStringLiteral("About"));
  m_About->setObjectName(QStringLiteral("About"));
  m_Aboutm = m_About->addAction(QStringLiteral("About"));
  m_Aboutm->setObjectName(QStringLiteral("Aboutm"));

  const Twips twips = Twips::forScreen();
  const QSize clientSize = twips.size(kForm1Width, kForm1Height);
  setFont(compactFont());
  // Set before sizeHint is asked, since the height of the menu bar depends on its font.
  m_menuBar->setFont(compactFont());
  const int menuHeight = m_menuBar->sizeHint().height();
  m_menuBar->setGeometry(0, 0, clientSize.width(), menuHeight);
  m_client = new QWidget(this);
  m_client->setObjectName(QStringLiteral("client"));
  // The layout's coordinates count from this widget, so the menu bar does not shift them. The
  // window grows by the menu instead: a layout 300 pixels high under a menu of 24 needs 324.
  m_client->setGeometry(0, menuHeight, clientSize.width(), clientSize.height());
  setUpWindow(this, WindowKind::main, QSize(clientSize.width(), clientSize.height() + menuHeight));
  buildControls(m_client, kForm1Layout, twips);

  m_Label1 = control<QLabel>(m_client, "Label1");
  m_Label2 = control<QLabel>(m_client, "Label2");
  m_Label3 = control<QLabel>(m_client, "Label3");
  m_Label4 = control<QLabel>(m_client, "Label4");
  m_Text1 = control<QLineEdit>(m_client, "Text1");
  m_Text2 = control<QLineEdit>(m_client, "Text2");
  m_Text3 = control<QLineEdit>(m_client, "Text3");
  m_Text4 = control<QLineEdit>(m_client, "Text4");
  m_Text5 = control<QLineEdit>(m_client, "Text5");
  m_Text6 = control<QLineEdit>(m_client, "Text6");
  m_Text7 = control<QLineEdit>(m_client, "Text7");
  m_Text8 = control<QLineEdit>(m_client, "Text8");
  m_Text9 = control<QLineEdit>(m_client, "Text9");
  m_Text10 = control<QLineEdit>(m_client, "Text10");
  m_Text11 = control<QLineEdit>(m_client, "Text11");
  m_txtpath = control<QLineEdit>(m_client, "txtpath");
  m_displayed = control<QLineEdit>(m_client, "displayed");
  m_title = control<QLineEdit>(m_client, "title");
  m_head = control<QLineEdit>(m_client, "head");
  m_foot = control<QLineEdit>(m_client, "foot");
  m_Check1 = control<QCheckBox>(m_client, "Check1");
  m_Check2 = control<QCheckBox>(m_client, "Check2");
  m_searching = control<QCheckBox>(m_client, "searching");
  m_File1 = control<FileListBox>(m_client, "File1");
  m_Command3 = control<QPushButton>(m_client, "Command3");
  m_Command4 = control<QPushButton>(m_client, "Command4");
  m_Command6 = control<QPushButton>(m_client, "Command6");
  m_Command7 = control<QPushButton>(m_client, "Command7");
  m_Command8 = control<QPushButton>(m_client, "Command8");

  // No parent is passed that would delete it, so the destructor does.
  m_Form4 = new Form4(logic_.options());

  connect(m_Directory, &QAction::triggered, this, &Form1::onDirectory);
  connect(m_Exit, &QAction::triggered, this, &Form1::onExit);
  connect(m_Aboutm, &QAction::triggered, this, &Form1::onAbout);
  connect(m_mnuAdvanced, &QAction::triggered, this, &Form1::onAdvanced);
  connect(m_Command7, &QPushButton::clicked, this, &Form1::onRefresh);
  connect(m_File1, &FileListBox::entryClicked, this, &Form1::onFileClicked);
  connect(m_Command4, &QPushButton::clicked, this, &Form1::onPlay);
  connect(m_Command6, &QPushButton::clicked, this, &Form1::onAutoHtml);
  connect(m_Command3, &QPushButton::clicked, this, &Form1::onOptions);
  connect(m_Command8, &QPushButton::clicked, this, &Form1::onTitle);
  // textEdited and clicked report only the user's actions, not setText or setChecked, so showState
  // can refresh these two widgets without calling their handlers.
  connect(m_Text5, &QLineEdit::textEdited, this, &Form1::onOutputNameEdited);
  connect(m_searching, &QCheckBox::clicked, this, &Form1::onSearchingClicked);
  connect(m_Form4, &Form4::left, this, &Form1::onChildLeft);
  showState();
}

Form1::~Form1() {
  // A QPointer turns null once its window has been deleted, and deleting null does nothing, so
  // windows that are already gone need no test.
  delete m_Form4;
  delete m_Form3;
  delete m_Form2;
  delete m_Form5;
}

// Null before the window is first opened and again after it is deleted. Defined here because
// converting the QPointer needs the complete type, which the header only declares.
Form3* Form1::pageTextsWindow() const { return m_Form3; }
Form2* Form1::aboutWindow() const { return m_Form2; }
Form5* Form1::advancedWindow() const { return m_Form5; }

void Form1::startUp() {
  logic_.startup();
  showFileList();
  showState();
}

void Form1::onDirectory() {
  logic_.chooseDirectoryAgain();
  showFileList();
  showState();
}

void Form1::onExit() { QApplication::quit(); }

void Form1::onRefresh() {
  logic_.refresh();
  showFileList();
  showState();
}

void Form1::onFileClicked(int row) {
  // A negative row means no entry; cast to size_t it would become a huge index.
  if (row < 0) return;
  logic_.fileClicked(static_cast<std::size_t>(row));
  // While busy is on, a click refreshes just the directory box and skips the panel and the other
  // boxes.
  if (logic_.state().busy) {
    showText(m_displayed, fromBytes(logic_.state().directoryShown));
    return;
  }
  showPanel();
  showState();
}

void Form1::onPlay() {
  logic_.play();
  showState();
}

void Form1::onAutoHtml() {
  // walked reads this timer, and a QElapsedTimer has no meaningful elapsed time before it is
  // started.
  sinceCountShown_.start();
  logic_.autoHtml(*this);
  // These two calls catch up with what walked left out, such as a last count that fell within the
  // repaint interval.
  showCurrentEntry();
  showState();
}

void Form1::walked(std::size_t index, std::uint64_t rows) {
  // Raises entryClicked, so onFileClicked runs to its end before the next line, for entries whose
  // count is not painted too.
  m_File1->setCurrentEntry(static_cast<int>(index));
  // With 100 ms as the limit, entries reached 40 and 90 ms after the last repaint return here; one
  // at 120 ms paints and restarts the interval.
  if (sinceCountShown_.elapsed() < kCountRepaintMs) return;
  sinceCountShown_.restart();
  // Painted at once, without taking any event: the run holds the only thread.
  showText(m_Text4, countText(rows == 0 ? std::nullopt : std::optional<std::uint64_t>(rows)));
  m_Text4->repaint();
}

void Form1::onOptions() {
  // This window is kept and reused, so its controls are loaded anew before each showing.
  m_Form4->showOptions();
  m_Form4->show();
  setEnabled(false);
}

void Form1::onTitle() {
  setEnabled(false);
  // Connected only on creation; connecting at every opening would make one left signal call
  // onChildLeft several times.
  if (!m_Form3) {
    m_Form3 = new Form3(logic_.state().texts);
    connect(m_Form3, &Form3::left, this, &Form1::onChildLeft);
  }
  m_Form3->show();
}

void Form1::onAbout() {
  setEnabled(false);
  // Form2 deletes itself on closing, which clears the QPointer, so the next opening builds a new
  // one.
  if (!m_Form2) {
    m_Form2 = new Form2(logic_.shell());
    connect(m_Form2, &Form2::left, this, &Form1::onChildLeft);
  }
  m_Form2->show();
}

void Form1::onAdvanced() {
  setEnabled(false);
  if (!m_Form5) {
    m_Form5 = new Form5(logic_.options().advanced, logic_.notices());
    connect(m_Form5, &Form5::left, this, &Form1::onChildLeft);
  }
  m_Form5->show();
}

void Form1::onChildLeft() {
  // Shared by all four windows; without it the main window would stay disabled after they close.
  setEnabled(true);
  showState();
}

void Form1::onOutputNameEdited(const QString& text) {
  logic_.state().outputName = QFile::encodeName(text).toStdString();
}

void Form1::onSearchingClicked(bool on) { logic_.state().busy = on; }

void Form1::showFileList() {
  const NameList& names = logic_.state().listing.entries;
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) shown.append(shownBytes(names[i]));
  // Silences the list widget's own signals, so rebuilding it counts as no click. Its model still
  // reports to the view. Items go in listing order, one per entry, which lets onFileClicked use
  // the row as an index.
  const QSignalBlocker quiet(m_File1);
  m_File1->clear();
  m_File1->addItems(shown);
}

// The entry the run reached last, also one it stopped at before reporting it; not a click.
void Form1::showCurrentEntry() {
  const std::ptrdiff_t current = logic_.state().listing.current;
  if (current < 0 || m_File1->currentRow() == current) return;
  // Without the blocker, the changed row would raise entryClicked and the logic would handle the
  // entry as a click.
  const QSignalBlocker quiet(m_File1);
  m_File1->setCurrentRow(static_cast<int>(current));
}

void Form1::showState() {
  const AppState& state = logic_.state();
  showText(m_txtpath, shownBytes(state.directory));
  showText(m_displayed, shownBytes(state.directoryShown));
  showText(m_Text4, countText(state.indexCount));
  const QString output = fromBytes(state.outputName);
  // Rewriting an equal text would throw the cursor back to the start while the user is editing the
  // name.
  if (m_Text5->text() != output) showText(m_Text5, output);
  showText(m_title, fromText(state.texts.title));
  showText(m_head, fromText(state.texts.head));
  showText(m_foot, fromText(state.texts.foot));
  m_Check1->setChecked(state.startupDone);
  m_searching->setChecked(state.busy);
}

void Form1::showPanel() {
  // Text4 and Text5 are not part of the panel: they show the count and the output name, which
  // showState fills.
  const DetailsPanel& panel = logic_.panel();
  showText(m_Text1, shownBytes(panel.Text1));
  showText(m_Text2, shownBytes(panel.Text2));
  showText(m_Text3, fromText(panel.Text3));
  showText(m_Text6, shownBytes(panel.Text6));
  showText(m_Text7, shownBytes(panel.Text7));
  showText(m_Text8, shownBytes(panel.Text8));
  showText(m_Text9, shownBytes(panel.Text9));
  showText(m_Text10, fromText(panel.Text10));
  showText(m_Text11, fromText(panel.Text11));
  m_Check2->setChecked(panel.Check2);
}

}  // namespace mp3tohtml
