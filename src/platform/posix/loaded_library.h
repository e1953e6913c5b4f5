#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// The shared library this process has loaded whose file name starts with `prefix` ("libtag.so"),
// told by its real file name (which carries the library's version), size and mtime, so that a
// library replaced under the program, even by one of the same version, tells otherwise. Empty
// when none is loaded (a static link).
std::string loadedLibraryIdentity(std::string_view prefix);

}  // namespace mp3tohtml
