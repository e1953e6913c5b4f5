#include "ui/file_list_box.h"

#include <QMouseEvent>

namespace mp3tohtml {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);  // keeps a directory of many thousands of names quick to show
  connect(this, &QListWidget::currentRowChanged, this, &FileListBox::onCurrentRowChanged);
}

void FileListBox::setCurrentEntry(int row) {
  quiet_ = true;
  setCurrentRow(row);
  quiet_ = false;
  emit entryClicked(row);
}

void FileListBox::mousePressEvent(QMouseEvent* event) {
  const int before = currentRow();
  QListWidget::mousePressEvent(event);
  // A click on the entry that is current already changes no row, yet counts as a click.
  const QListWidgetItem* hit = itemAt(event->position().toPoint());
  if (hit && before >= 0 && currentRow() == before && row(hit) == before) emit entryClicked(before);
}

void FileListBox::onCurrentRowChanged(int row) {
  if (quiet_ || row < 0) return;
  emit entryClicked(row);
}

}  // namespace mp3tohtml
