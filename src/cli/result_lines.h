#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mp3tohtml {

// The command line's lines of a run, every path and reason shown as visible text: paths hold
// names, and names whatever their makers put in them.
void printError(std::string_view reason);  // "Unexpected Error: REASON" on standard error
// "Wrote PATH (N rows)", "(1 row)", on standard output; "Unchanged PATH (N rows)" for a page left as it was.
void printWritten(std::string_view path, std::uint64_t rows, bool unchanged = false);
void printReport(std::string_view report);  // "mp3tohtml: REPORT" on standard error

}  // namespace mp3tohtml
