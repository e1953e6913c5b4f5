#pragma once

#include "ports/message_box.h"

class QWidget;

namespace mp3tohtml {

// "Unexpected Error", OK only, the program's title as caption; modal over the main window.
class QtMessageBox final : public MessageBox {
 public:
  explicit QtMessageBox(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }
  void unexpectedError(std::string_view reason) override;

 private:
  QWidget* owner_;
};

}  // namespace mp3tohtml
