#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "generator/generate_index_page.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace mp3tohtml {

class FileListBox;
class Form2;
class Form3;
class Form4;
class Form5;
class MainLogic;

// `Form1`, the main window: shows the AppState and the details panel of the logic, passes every
// command on to it, and opens the four other windows.
class Form1 : public QWidget, private Progress {
  Q_OBJECT

 public:
  explicit Form1(MainLogic& logic);
  ~Form1() override;

  // Runs the start-up; called before the window is first shown.
  void startUp();

  Form4* optionsWindow() const { return m_Form4; }
  Form3* pageTextsWindow() const;
  Form2* aboutWindow() const;
  Form5* advancedWindow() const;

 private:
  void onDirectory();
  void onExit();
  void onRefresh();
  void onFileClicked(int row);
  void onPlay();
  void onAutoHtml();
  void onOptions();
  void onTitle();
  void onAbout();
  void onAdvanced();
  void onChildLeft();
  void onOutputNameEdited(const QString& text);
  void onSearchingClicked(bool on);

  void walked(std::size_t index, std::uint64_t rows) override;

  void showState();
  void showCurrentEntry();
  void showFileList();
  void showPanel();

  MainLogic& logic_;
  QElapsedTimer sinceCountShown_;

  QMenuBar* m_menuBar;
  QMenu* m_File;
  QMenu* m_About;
  QAction* m_Directory;
  QAction* m_mnuAdvanced;
  QAction* m_Exit;
  QAction* m_Aboutm;
  QWidget* m_client;
  QLabel* m_Label1;
  QLabel* m_Label2;
  QLabel* m_Label3;
  QLabel* m_Label4;
  QLineEdit* m_Text1;
  QLineEdit* m_Text2;
  QLineEdit* m_Text3;
  QLineEdit* m_Text4;
  QLineEdit* m_Text5;
  QLineEdit* m_Text6;
  QLineEdit* m_Text7;
  QLineEdit* m_Text8;
  QLineEdit* m_Text9;
  QLineEdit* m_Text10;
  QLineEdit* m_Text11;
  QLineEdit* m_txtpath;
  QLineEdit* m_displayed;
  QLineEdit* m_title;
  QLineEdit* m_head;
  QLineEdit* m_foot;
  QCheckBox* m_Check1;
  QCheckBox* m_Check2;
  QCheckBox* m_searching;
  FileListBox* m_File1;
  QPushButton* m_Command3;
  QPushButton* m_Command4;
  QPushButton* m_Command6;
  QPushButton* m_Command7;
  QPushButton* m_Command8;
  Form4* m_Form4;  // lives as long as the main window, hidden when not in use
  QPointer<Form3> m_Form3;
  QPointer<Form2> m_Form2;
  QPointer<Form5> m_Form5;
};

}  // namespace mp3tohtml
