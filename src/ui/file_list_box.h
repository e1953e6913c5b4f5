#pragma once

#include <QListWidget>

namespace mp3tohtml {

// `File1`: a click on an entry, a move of the current entry by the keyboard and a current entry
// set by the program all raise entryClicked, as the file list of the original toolkit did.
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
