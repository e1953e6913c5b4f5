#pragma once

#include <string_view>

namespace mp3tohtml {

// The program's only message: "Unexpected Error". The reason is for the command line's stderr.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void unexpectedError(std::string_view reason) = 0;
};

}  // namespace mp3tohtml
