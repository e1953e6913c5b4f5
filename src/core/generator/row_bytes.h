#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ports/file_system.h"

namespace mp3tohtml {

class PageWriter;

// A file's row as it goes into the page, in the page's encoding with its line ends, all but its
// number: that depends on the rows before it, so the walk puts it in at numberAt.
struct RowBytes {
  std::string bytes;
  std::size_t numberAt = 0;
  std::string data;  // the layout's own record of the row, written where it chooses; often none
  // The row's track as the library of the pages above holds it, when they hold one; else empty.
  std::string library;
};

// Builds the rows of entries that have a length; one maker per thread, so that the rows of many
// entries can be built at once and each maker keeps its buffers warm.
class RowMaker {
 public:
  virtual ~RowMaker() = default;
  virtual void build(std::string_view name, const FileFacts& file, RowBytes& row) = 0;
};

// The row with its number in place.
void writeNumberedRow(PageWriter& page, const RowBytes& row, std::uint64_t number);

}  // namespace mp3tohtml
