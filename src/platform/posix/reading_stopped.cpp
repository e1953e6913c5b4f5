/*
 * Separates the errno values that must end the whole reading, by an exception, from the others, on
 * which stopOnShortage simply returns.
 */
#include "platform/posix/reading_stopped.h"

#include <cerrno>

#include "platform/posix/error_text.h"
#include "ports/file_system.h"

namespace mp3tohtml {

bool isResourceShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS; }

void stopOnShortage(std::string_view path, int error) {
  if (isResourceShortage(error)) throw ReadingStopped(errorText(path, error));
}

}  // namespace mp3tohtml
