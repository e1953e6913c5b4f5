#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mp3tohtml {

struct Id3v1Tag;
struct PageOptions;

// What one row needs of its file, gathered before the row is built.
struct RowFacts {
  std::uint64_t length = 0;
  const Id3v1Tag* tag = nullptr;  // the tag read for this file when pop-ups are on; null reads as no tag
  bool headerRead = false;        // this file's first bytes were decoded (bitrate on)
  std::string_view bitrate;       // the decoder's bitrate after this file, or the measured one
  bool bitrateMeasured = false;   // bitrate is the stream's own: every figure is real, 48 too
};

// The row's two lines, without line ends.
struct FileRow {
  std::string numberLine;
  std::string linkLine;
};

// Builds rows into buffers it keeps, so a warm builder allocates nothing per row.
class FileRowBuilder {
 public:
  // Moves options.markedExtensions.current to the last selected entry it compares.
  const FileRow& build(std::string_view name, std::uint64_t v, const RowFacts& facts, PageOptions& options);

  // Links point at encodedPrefix (see encodeLinkPrefix) followed by the name encoded by the
  // classic escaping or, with standard, by percent-encoding. Until set: "/" and classic.
  void setLinkAddress(std::string encodedPrefix, bool standard);

 private:
  bool marked(PageOptions& options) const;
  void appendPopupAttributes(const RowFacts& facts);
  void appendEnding(std::string_view name, const RowFacts& facts, const PageOptions& options);

  std::string addressPrefix_ = "/";
  bool standardLinks_ = false;
  FileRow row_;
  std::string escapedName_;  // the name's part of the address, without the prefix
  std::string size_;
};

FileRow buildFileRow(std::string_view name, std::uint64_t v, const RowFacts& facts, PageOptions& options);

// The last three characters of name, ASCII letters folded to lower case, are "mp3".
bool isMp3Name(std::string_view name);

}  // namespace mp3tohtml
