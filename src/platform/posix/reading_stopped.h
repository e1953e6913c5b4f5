#pragma once

#include <string_view>

namespace mp3tohtml {

// Out of descriptors or memory (EMFILE, ENFILE, ENOMEM, ENOBUFS): not a fault of the file at hand,
// and every file after would fail the same way.
bool isResourceShortage(int error);

// Throws ReadingStopped with path and the system's text when error is a resource shortage.
void stopOnShortage(std::string_view path, int error);

}  // namespace mp3tohtml
