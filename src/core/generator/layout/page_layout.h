#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "generator/page_writer.h"
#include "generator/row_bytes.h"
#include "generator/run/page_tree.h"
#include "ports/file_system.h"

namespace mp3tohtml {

class Clock;

// What a page's lines are written from, beside its request.
struct PageContext {
  const PageRequest& request;
  const PageExtras& extras;
  std::string_view outputName;
  std::string_view addressPrefix;              // every address of the page starts with it, encoded
  bool standardLinks;                          // names in addresses are percent-encoded as RFC 3986 has it
  PageEncoding encoding;                       // the page's, which the rows are built in
  std::optional<std::string> playlistAddress;  // when the page links its playlist
  FileSystem& files;
  Clock& clock;
  // The rows the page may have: the listing's entries less those no page lists (its own files,
  // partial downloads); one less for each file that vanishes before its row.
  std::size_t rowsAtMost = 0;
};

// The lines that make one style of page. The run around it is the same for every style: it opens
// and replaces the files, walks the listing, leaves out what gets no row, numbers the rows and
// writes the playlist.
class PageLayout {
 public:
  virtual ~PageLayout() = default;

  // What the rows show of the files.
  virtual FactsWanted factsWanted() const = 0;
  // The files the playlist lists.
  virtual bool isPlayable(std::string_view name) const = 0;

  // Everything before the first row.
  virtual void writeOpening(PageWriter& page) = 0;
  // A subdirectory's row, linked to its page at `address`; directories come before the files.
  virtual void writeDirectoryRow(PageWriter& page, std::string_view name, std::string_view address) = 0;
  // A maker of file rows for one thread. Makers only read the layout, so that many may build at
  // once, while the walk writes.
  virtual std::unique_ptr<RowMaker> rowMaker() const = 0;
  // The row of a file that has a length, as a maker built it, numbered from 1 in list order.
  virtual void writeFileRow(PageWriter& page, const FileFacts& file, const RowBytes& row, std::uint64_t number) = 0;
  // Everything after the last row.
  virtual void writeClosing(PageWriter& page) = 0;
};

std::unique_ptr<PageLayout> makeClassicLayout(const PageContext& context);
std::unique_ptr<PageLayout> makeModernLayout(const PageContext& context);

}  // namespace mp3tohtml
