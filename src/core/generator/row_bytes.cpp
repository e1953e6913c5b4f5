#include "generator/row_bytes.h"

#include "generator/page_writer.h"
#include "text/decimal.h"

namespace mp3tohtml {

// Digits are the same bytes in either encoding.
void writeNumberedRow(PageWriter& page, const RowBytes& row, std::uint64_t number) {
  const std::string_view bytes = row.bytes;
  page.encoded(bytes.substr(0, row.numberAt));
  std::string digits;
  appendDecimal(digits, number);
  page.encoded(digits);
  page.encoded(bytes.substr(row.numberAt));
}

}  // namespace mp3tohtml
