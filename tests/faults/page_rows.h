#pragma once

// The rows of a written page, read without a regular expression (pages of 100,000 rows).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml::testing {

struct PageRow {
  unsigned long number = 0;
  std::string_view linkLine;
};

// Every number line ("<TR><TD ALIGN=LEFT>N</TD><TD>") with the link line that follows it.
inline std::vector<PageRow> pageRows(std::string_view page) {
  static constexpr std::string_view kStart = "\r\n<TR><TD ALIGN=LEFT>";
  static constexpr std::string_view kEnd = "</TD><TD>\r\n";
  std::vector<PageRow> rows;
  for (std::size_t at = page.find(kStart); at != std::string_view::npos; at = page.find(kStart, at + 1)) {
    const std::size_t digits = at + kStart.size();
    const std::size_t end = page.find(kEnd, digits);
    if (end == std::string_view::npos) break;
    PageRow row;
    for (std::size_t i = digits; i < end; ++i) {
      if (page[i] < '0' || page[i] > '9') return {};  // not a number line: no rows to trust
      row.number = row.number * 10 + static_cast<unsigned long>(page[i] - '0');
    }
    const std::size_t link = end + kEnd.size();
    row.linkLine = page.substr(link, page.find("\r\n", link) - link);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace mp3tohtml::testing
