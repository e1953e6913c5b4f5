#pragma once

#include <QListWidget>

namespace mp3tohtml {

// `File1`: a click on an entry, a move of the current entry by the keyboard and a current entry
// set by the program all raise entryClicked, so that the file's details beside the list are those
// of the current entry however it became current, and a second click on it shows them afresh.
class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);

  // Makes row current and raises entryClicked, also when it was current already.
  void setCurrentEntry(int row);

 signals:
  void entryClicked(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void onCurrentRowChanged(int row);

  bool quiet_ = false;
};

}  // namespace mp3tohtml
