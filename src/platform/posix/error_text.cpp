#include "platform/posix/error_text.h"

#include <cstring>

namespace mp3tohtml {

namespace {

// strerror_r comes in two shapes (XSI returns int, GNU returns the text); both are thread-safe.
[[maybe_unused]] const char* messageOf(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* messageOf(const char* result, const char*) { return result; }

}  // namespace

std::string errorText(std::string_view path, int error) {
  std::string text(path);
  text += ": ";
  text += systemMessage(error);
  return text;
}

std::string systemMessage(int error) {
  char buffer[256] = {};
  return messageOf(::strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace mp3tohtml
