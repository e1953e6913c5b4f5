/*
 * Formats the lines that tell how a run went, with results on standard output and errors and
 * reports on standard error.
 */
#include "cli/result_lines.h"

#include <cstdio>

#include "text/visible_text.h"

namespace mp3tohtml {

void printError(std::string_view reason) {
  // The string visibleText returns lives until the whole call ends, so its c_str() stays valid.
  std::fprintf(stderr, "Unexpected Error: %s\n", visibleText(reason).c_str());
}

void printWritten(std::string_view path, std::uint64_t rows, bool unchanged) {
  std::printf("%s %s (%llu %s)\n", unchanged ? "Unchanged" : "Wrote", visibleText(path).c_str(),
              static_cast<unsigned long long>(rows), rows == 1 ? "row" : "rows");
}

void printReport(std::string_view report) { std::fprintf(stderr, "mp3tohtml: %s\n", visibleText(report).c_str()); }

}  // namespace mp3tohtml
