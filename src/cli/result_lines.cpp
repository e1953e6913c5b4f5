#include "cli/result_lines.h"

#include <cstdio>

#include "text/visible_text.h"

namespace mp3tohtml {

void printError(std::string_view reason) {
  // The string visibleText returns lives until the whole call ends, so its c_str() stays valid.
  std::fprintf(stderr, "Unexpected Error: %s\n", visibleText(reason).c_str());
}

namespace {

std::string counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void printWritten(const WrittenPage& page) {
  // A page of folder rows alone would read "0 rows": its rows are told apart once it has any.
  const std::string rows =
      page.folders == 0 ? counted(page.rows, "row", "rows")
                        : counted(page.folders, "folder", "folders") + ", " + counted(page.rows, "file", "files");
  std::printf("%s %s (%s)\n", page.unchanged ? "Unchanged" : "Wrote", visibleText(page.path).c_str(), rows.c_str());
}

void printReport(std::string_view report) { std::fprintf(stderr, "mp3tohtml: %s\n", visibleText(report).c_str()); }

}  // namespace mp3tohtml
