#pragma once

#include <cstdio>
#include <string_view>

namespace mp3tohtml {

// Root reads every file, and the pages are for others to read: a run as root says so on stream,
// after the program's name.
void noticeRootRun(std::string_view program, std::FILE* stream);

}  // namespace mp3tohtml
