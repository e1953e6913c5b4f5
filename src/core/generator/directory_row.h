#pragma once

#include <string_view>

#include "generator/file_row.h"

namespace mp3tohtml {

// The row of a subdirectory: no number, the name and "/" as the link text (escaped as a file's
// is), the address as given, an empty size cell.
FileRow buildDirectoryRow(std::string_view name, std::string_view address);

}  // namespace mp3tohtml
