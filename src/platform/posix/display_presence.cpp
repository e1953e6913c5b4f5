/*
 * Checks the three variables in turn and stops at the first with a non-empty value.
 */
#include "platform/posix/display_presence.h"

#include <cstdlib>

namespace mp3tohtml {

bool displayPresent() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace mp3tohtml
