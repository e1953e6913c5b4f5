#pragma once

#include "ports/messages.h"

class QWidget;

namespace mp3tohtml {

// Both boxes OK only, with the program's title as caption, texts plain. "Unexpected Error", with
// the reason as given (UTF-8) under it, is modal over the main window; a notice shows its text as
// given, modal over the window in front, so a box raised from a child window (the main window
// being disabled then) still takes input.
class QtMessages final : public Messages {
 public:
  explicit QtMessages(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }
  void unexpectedError(std::string_view reason) override;
  void notice(std::string_view text) override;

 private:
  QWidget* owner_;
};

}  // namespace mp3tohtml
