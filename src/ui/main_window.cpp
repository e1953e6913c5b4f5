/*
 * Turns user actions in the main window into calls on the logic and copies the resulting state
 * back into the controls. The constructor builds the menu, the client area and the controls, then
 * connects them; showFileList, showState and showPanel later refill the controls from logic_. The
 * output name box and the searching box write straight into the AppState. Opening another window
 * disables this one until that window's finished signal reaches onChildLeft. During a run the
 * logic reports back through walked.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>

#include <optional>

#include "app/main_logic.h"
#include "text/shown_text.h"
#include "ui/about_window.h"
#include "ui/advanced_options_window.h"
#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/file_list_box.h"
#include "ui/main_window_layout.h"
#include "ui/options_window.h"
#include "ui/page_texts_window.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

// A run shows how far it got at most this often: painting every row would cost more than the run.
constexpr int kProgressRepaintMs = 100;

// File names and directories are bytes; the boxes show them decoded.
QString fromBytes(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
QString fromText(const std::string& text) { return QString::fromStdString(text); }
// No count gives an empty box, while a count of 0 gives "0".
QString countText(std::optional<std::uint64_t> count) { return count ? QString::number(*count) : QString(); }
// Names, paths and tags, and the address made of a name, as they are shown everywhere.
QString shownBytes(std::string_view bytes) { return fromBytes(shownText(bytes)); }

// A box shows the start of a long text: tag fields end in blanks, and a box scrolled to the end
// would show only those.
void showText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

}  // namespace

// The order matters: the menu's height places the client area, buildControls must run before
// findControl can look anything up, and showState needs the controls it fills.
MainWindow::MainWindow(MainLogic& logic) : logic_(logic) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("MP3 to HTML generator"));
  QIcon icon(QStringLiteral(":/mp3tohtml/mp3tohtml.svg"));
  icon.addFile(QStringLiteral(":/mp3tohtml/mp3tohtml-48.png"));
  setWindowIcon(icon);

  m_menuBar = new QMenuBar(this);
  m_menuBar->setObjectName(QStringLiteral("menuBar"));
  m_menuBar->setNativeMenuBar(false);  // a global menu would change the client area's place
  // The "&" marks each caption's mnemonic (Alt+F opens the menu); it is not shown in the caption.
  QMenu* fileMenu = m_menuBar->addMenu(QStringLiteral("&File"));
  fileMenu->setObjectName(QStringLiteral("File"));
  m_directoryItem = fileMenu->addAction(QStringLiteral("&Directory"));
  m_directoryItem->setObjectName(QStringLiteral("Directory"));
  m_advancedItem = fileMenu->addAction(QStringLiteral("&Advanced..."));
  m_advancedItem->setObjectName(QStringLiteral("mnuAdvanced"));
  m_exitItem = fileMenu->addAction(QStringLiteral("E&xit"));
  m_exitItem->setObjectName(QStringLiteral("Exit"));
  m_exitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* aboutMenu = m_menuBar->addMenu(QStringLiteral("About"));
  aboutMenu->setObjectName(QStringLiteral("About"));
  m_aboutItem = aboutMenu->addAction(QStringLiteral("About"));
  m_aboutItem->setObjectName(QStringLiteral("Aboutm"));

  const Twips twips = Twips::forScreen();
  const QSize clientSize = twips.size(kMainWindowWidth, kMainWindowHeight);
  setFont(compactFont());
  m_menuBar->setFont(compactFont());
  // Asked for after the font and the items are set, as both bear on it. With a height of 20, the
  // client area starts at y = 20 and the window is 20 pixels taller than it.
  const int menuHeight = m_menuBar->sizeHint().height();
  m_menuBar->setGeometry(0, 0, clientSize.width(), menuHeight);
  m_client = new QWidget(this);
  m_client->setObjectName(QStringLiteral("client"));
  m_client->setGeometry(0, menuHeight, clientSize.width(), clientSize.height());
  setUpWindow(this, WindowKind::main, QSize(clientSize.width(), clientSize.height() + menuHeight));
  buildControls(m_client, kMainWindowLayout, twips);

  const MainWindowControls& named = kMainWindowControls;
  m_address = findControl<QLineEdit>(m_client, named.address);
  m_fileName = findControl<QLineEdit>(m_client, named.fileName);
  m_size = findControl<QLineEdit>(m_client, named.size);
  m_artist = findControl<QLineEdit>(m_client, named.artist);
  m_songTitle = findControl<QLineEdit>(m_client, named.songTitle);
  m_album = findControl<QLineEdit>(m_client, named.album);
  m_year = findControl<QLineEdit>(m_client, named.year);
  m_bitrate = findControl<QLineEdit>(m_client, named.bitrate);
  m_frequency = findControl<QLineEdit>(m_client, named.frequency);
  m_hasTag = findControl<QCheckBox>(m_client, named.hasTag);
  m_directory = findControl<QLineEdit>(m_client, named.directory);
  m_shownDirectory = findControl<QLineEdit>(m_client, named.shownDirectory);
  m_indexCount = findControl<QLineEdit>(m_client, named.indexCount);
  m_outputName = findControl<QLineEdit>(m_client, named.outputName);
  m_startupDone = findControl<QCheckBox>(m_client, named.startupDone);
  m_searching = findControl<QCheckBox>(m_client, named.searching);
  m_files = findControl<FileListBox>(m_client, named.files);

  // Gets references into the logic, so edits there change the options at once. No parent is
  // passed, which is why the destructor deletes it.
  m_optionsWindow = new OptionsWindow(logic_.options(), logic_.state().currentExtension);

  connect(m_directoryItem, &QAction::triggered, this, &MainWindow::onDirectory);
  connect(m_exitItem, &QAction::triggered, this, &MainWindow::onExit);
  connect(m_aboutItem, &QAction::triggered, this, &MainWindow::onAbout);
  connect(m_advancedItem, &QAction::triggered, this, &MainWindow::onAdvanced);
  const auto clicked = [this](std::string_view name, void (MainWindow::*handler)()) {
    connect(findControl<QPushButton>(m_client, name), &QPushButton::clicked, this, handler);
  };
  clicked(named.refresh, &MainWindow::onRefresh);
  clicked(named.play, &MainWindow::onPlay);
  clicked(named.autoHtml, &MainWindow::onAutoHtml);
  clicked(named.options, &MainWindow::onOptions);
  clicked(named.pageTexts, &MainWindow::onPageTexts);
  connect(m_files, &FileListBox::entryClicked, this, &MainWindow::onFileClicked);
  // textEdited, like the clicked signal of the searching box below, comes from the user and not
  // from setText or setChecked, so showState can write both controls without calling these
  // handlers.
  connect(m_outputName, &QLineEdit::textEdited, this, &MainWindow::onOutputNameEdited);
  connect(m_searching, &QCheckBox::clicked, this, &MainWindow::onSearchingClicked);
  connect(m_optionsWindow, &QDialog::finished, this, &MainWindow::onChildLeft);
  showState();
}

MainWindow::~MainWindow() {
  // None of the four is given a parent, so Qt would not delete them along with this window. A
  // QPointer whose window is already gone reads null, and deleting null does nothing.
  delete m_optionsWindow;
  delete m_pageTextsWindow;
  delete m_aboutWindow;
  delete m_advancedWindow;
}

PageTextsWindow* MainWindow::pageTextsWindow() const { return m_pageTextsWindow; }
AboutWindow* MainWindow::aboutWindow() const { return m_aboutWindow; }
AdvancedOptionsWindow* MainWindow::advancedWindow() const { return m_advancedWindow; }

void MainWindow::startUp() {
  logic_.startup();
  showFileList();
  showState();
}

void MainWindow::startUpIn(const std::string& directory) {
  logic_.startupIn(directory);
  showFileList();
  showState();
}

void MainWindow::onDirectory() {
  logic_.chooseDirectoryAgain();
  showFileList();
  showState();
}

void MainWindow::onExit() { QApplication::quit(); }

void MainWindow::onRefresh() {
  logic_.refresh();
  showFileList();
  showState();
}

void MainWindow::onFileClicked(int row) {
  // Row -1 means no entry; the cast below would turn it into a huge index.
  if (row < 0) return;
  logic_.fileClicked(static_cast<std::size_t>(row));
  // The searching box can set busy by hand too. While it is on, the logic still gets the click,
  // but only the shown directory is refreshed and the details panel keeps its old contents.
  if (logic_.state().busy) {
    showText(m_shownDirectory, fromBytes(logic_.state().directoryShown));
    return;
  }
  showPanel();
  showState();
}

void MainWindow::onPlay() {
  logic_.play();
  showState();
}

void MainWindow::onAutoHtml() {
  // Must start before the run, because walked reads the elapsed time from its first call on.
  sinceProgressShown_.start();
  logic_.autoHtml(*this);
  showCurrentEntry(logic_.state().listing.current);
  showState();
}

void MainWindow::walked(std::size_t index, std::uint64_t rows) {
  // With calls 40 ms apart, those at 40 and 80 ms return here; the one at 120 ms paints and
  // restarts the clock. onAutoHtml shows the final state after the run.
  if (sinceProgressShown_.elapsed() < kProgressRepaintMs) return;
  sinceProgressShown_.restart();
  // Painted at once, without taking any event: the run holds the only thread.
  showText(m_indexCount, countText(rows == 0 ? std::nullopt : std::optional<std::uint64_t>(rows)));
  m_indexCount->repaint();
  showCurrentEntry(static_cast<std::ptrdiff_t>(index));
  // The list draws its entries on the viewport, so that is the widget to repaint; update() would
  // wait for the event loop, which the run holds up.
  m_files->viewport()->repaint();
}

void MainWindow::onOptions() {
  m_optionsWindow->showOptions();
  m_optionsWindow->show();
  setEnabled(false);
}

void MainWindow::onPageTexts() {
  setEnabled(false);
  // The QPointer turns null once the window is destroyed, so a new one is made only when none
  // exists, and finished is connected once per window. The About and advanced windows are opened
  // in the same way.
  if (!m_pageTextsWindow) {
    m_pageTextsWindow = new PageTextsWindow(logic_.state().texts);
    connect(m_pageTextsWindow, &QDialog::finished, this, &MainWindow::onChildLeft);
  }
  m_pageTextsWindow->show();
}

void MainWindow::onAbout() {
  setEnabled(false);
  if (!m_aboutWindow) {
    m_aboutWindow = new AboutWindow(logic_.shell());
    connect(m_aboutWindow, &QDialog::finished, this, &MainWindow::onChildLeft);
  }
  m_aboutWindow->show();
}

void MainWindow::onAdvanced() {
  setEnabled(false);
  if (!m_advancedWindow) {
    m_advancedWindow = new AdvancedOptionsWindow(logic_.options().advanced, logic_.messages());
    connect(m_advancedWindow, &QDialog::finished, this, &MainWindow::onChildLeft);
  }
  m_advancedWindow->show();
}

// The finished signal of all four windows leads here. showState follows because the window may
// have altered the state, for instance the page texts.
void MainWindow::onChildLeft() {
  setEnabled(true);
  showState();
}

void MainWindow::onOutputNameEdited(const QString& text) {
  // Reverses fromBytes, so the state holds file-name bytes. showState is not called, which leaves
  // the cursor where the user is typing.
  logic_.state().outputName = QFile::encodeName(text).toStdString();
}

void MainWindow::onSearchingClicked(bool on) { logic_.state().busy = on; }

// Row i is entry i of the listing, which lets onFileClicked pass the row on as an index.
void MainWindow::showFileList() {
  const NameList& names = logic_.state().listing.entries;
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) shown.append(shownBytes(names[i]));
  // Changes of the current row during clear and addItems must not pass for clicks on an entry.
  const QSignalBlocker quiet(m_files);
  m_files->clear();
  m_files->addItems(shown);
}

// The entry a run reached (last, once it is over: also one it stopped at before reporting it);
// not a click.
void MainWindow::showCurrentEntry(std::ptrdiff_t current) {
  if (current < 0 || m_files->currentRow() == current) return;
  // Without the block, currentRowChanged would make the list raise entryClicked, and a run would
  // call fileClicked for the entries it passes.
  const QSignalBlocker quiet(m_files);
  m_files->setCurrentRow(static_cast<int>(current));
}

void MainWindow::showState() {
  const AppState& state = logic_.state();
  showText(m_directory, shownBytes(state.directory));
  showText(m_shownDirectory, shownBytes(state.directoryShown));
  showText(m_indexCount, countText(state.indexCount));
  const QString output = fromBytes(state.outputName);
  // Rewriting equal text would send the cursor to the start. The name is decoded without
  // shownText, since this box is edited and its text goes back into outputName.
  if (m_outputName->text() != output) showText(m_outputName, output);
  for (const TextControl<PageTexts>& box : kPageTextsInForce) {
    showText(findControl<QLineEdit>(m_client, box.name), fromText(state.texts.*box.field));
  }
  m_startupDone->setChecked(state.startupDone);
  m_searching->setChecked(state.busy);
}

// Called only for a click while busy is off, so the panel keeps the last such file's details when
// the list is refilled.
void MainWindow::showPanel() {
  const DetailsPanel& panel = logic_.panel();
  showText(m_address, shownBytes(addressBoxText(panel)));
  showText(m_fileName, shownBytes(panel.name));
  showText(m_size, fromText(sizeBoxText(panel)));
  showText(m_artist, shownBytes(panel.artist));
  showText(m_songTitle, shownBytes(panel.title));
  showText(m_album, shownBytes(panel.album));
  showText(m_year, shownBytes(panel.year));
  showText(m_bitrate, fromText(bitrateBoxText(panel)));
  showText(m_frequency, fromText(frequencyBoxText(panel)));
  m_hasTag->setChecked(panel.hasTag);
}

}  // namespace mp3tohtml
