#pragma once

#include <string_view>

namespace mp3tohtml {

// The boxes the program shows, each with an OK button: "Unexpected Error", the one message of a
// failed run with its reason (the path and the cause), and a notice of a text of
// the program's own (a refused entry, what a recursive run left alone).
class Messages {
 public:
  virtual ~Messages() = default;
  virtual void unexpectedError(std::string_view reason) = 0;
  virtual void notice(std::string_view text) = 0;
};

}  // namespace mp3tohtml
