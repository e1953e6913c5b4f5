#pragma once

#include <string>
#include <string_view>

#include "generator/run/generate_index_page.h"

namespace mp3tohtml {

// The command line's lines of a run, every path and reason shown as visible text: paths hold
// names, and names whatever their makers put in them.
void printError(std::string_view reason);  // "Unexpected Error: REASON" on standard error
// "Wrote PATH (N rows)", "(1 row)", on standard output, or "(F folders, N files)" for a page with
// subdirectories' rows, "1 folder" and "1 file" for one; "Unchanged PATH (...)" for a page left as it was.
void printWritten(const WrittenPage& page);
void printReport(std::string_view report);  // "mp3tohtml: REPORT" on standard error

}  // namespace mp3tohtml
