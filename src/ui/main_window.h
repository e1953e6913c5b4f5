#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <string>

#include "generator/run/generate_index_page.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QMenuBar;

namespace mp3tohtml {

class AboutWindow;
class AdvancedOptionsWindow;
class FileListBox;
class MainLogic;
class OptionsWindow;
class PageTextsWindow;

// The main window (`Form1`): shows the AppState and the details panel of the logic, passes every
// command on to it, and opens the four other windows.
class MainWindow : public QWidget, private Progress {
  Q_OBJECT

 public:
  explicit MainWindow(MainLogic& logic);
  ~MainWindow() override;

  // Runs the start-up; called before the window is first shown.
  void startUp();
  // The start-up with the program given a directory (with its trailing "/"): no dialog.
  void startUpIn(const std::string& directory);

  OptionsWindow* optionsWindow() const { return m_optionsWindow; }
  PageTextsWindow* pageTextsWindow() const;
  AboutWindow* aboutWindow() const;
  AdvancedOptionsWindow* advancedWindow() const;

 private:
  void onDirectory();
  void onExit();
  void onRefresh();
  void onFileClicked(int row);
  void onPlay();
  void onAutoHtml();
  void onOptions();
  void onPageTexts();
  void onAbout();
  void onAdvanced();
  void onChildLeft();
  void onOutputNameEdited(const QString& text);
  void onSearchingClicked(bool on);

  void walked(std::size_t index, std::uint64_t rows) override;

  void showState();
  void showCurrentEntry(std::ptrdiff_t current);
  void showFileList();
  void showPanel();

  MainLogic& logic_;
  QElapsedTimer sinceProgressShown_;

  QMenuBar* m_menuBar;
  QAction* m_directoryItem;
  QAction* m_advancedItem;
  QAction* m_exitItem;
  QAction* m_aboutItem;
  QWidget* m_client;
  // The details panel.
  QLineEdit* m_address;
  QLineEdit* m_fileName;
  QLineEdit* m_size;
  QLineEdit* m_artist;
  QLineEdit* m_songTitle;
  QLineEdit* m_album;
  QLineEdit* m_year;
  QLineEdit* m_bitrate;
  QLineEdit* m_frequency;
  QCheckBox* m_hasTag;
  // The state.
  QLineEdit* m_directory;
  QLineEdit* m_shownDirectory;
  QLineEdit* m_indexCount;
  QLineEdit* m_outputName;
  QCheckBox* m_startupDone;
  QCheckBox* m_searching;
  FileListBox* m_files;

  OptionsWindow* m_optionsWindow;  // lives as long as the main window, hidden when not in use
  QPointer<PageTextsWindow> m_pageTextsWindow;
  QPointer<AboutWindow> m_aboutWindow;
  QPointer<AdvancedOptionsWindow> m_advancedWindow;
};

}  // namespace mp3tohtml
