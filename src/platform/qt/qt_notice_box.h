#pragma once

#include "ports/notice_box.h"

namespace mp3tohtml {

// The text as given, OK only, the program's title as caption; modal over the window in front, so
// a box raised from a child window (the main window being disabled then) still takes input.
class QtNoticeBox final : public NoticeBox {
 public:
  void notice(std::string_view text) override;
};

}  // namespace mp3tohtml
