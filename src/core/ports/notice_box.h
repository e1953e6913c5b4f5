#pragma once

#include <string_view>

namespace mp3tohtml {

// A modal box with a text of the program's own and an OK button: a refused entry, or what a
// recursive run left alone.
class NoticeBox {
 public:
  virtual ~NoticeBox() = default;
  virtual void notice(std::string_view text) = 0;
};

}  // namespace mp3tohtml
