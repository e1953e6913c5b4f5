#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mp3tohtml {

struct Id3v1Tag;
struct PageOptions;

// What one row needs of its file, gathered before the row is built.
struct RowFacts {
  std::uint64_t length = 0;
  const Id3v1Tag* tag = nullptr;  // the tag read for this file when pop-ups are on; null reads as no tag
  // This file's, decoded from its first bytes or measured; absent when they could not be read.
  std::optional<int> bitrateKbps;
  bool bitrateMeasured = false;  // the stream's own: every figure is real, 48 too
  bool unicodeTag = false;       // tag holds unicodeTag()'s fields: each shown, whatever its blanks
};

// The row's two lines, without line ends.
struct FileRow {
  std::string numberLine;
  std::size_t numberAt = 0;  // where the row's number starts in numberLine
  std::string linkLine;
};

// Builds rows into buffers it keeps, so a warm builder allocates nothing per row.
class FileRowBuilder {
 public:
  const FileRow& build(std::string_view name, std::uint64_t rowNumber, const RowFacts& facts,
                       const PageOptions& options);

  // Links point at encodedPrefix (see encodeLinkPrefix) followed by the name encoded by the
  // classic escaping or, with standard, by percent-encoding. Until set: "/" and classic.
  void setLinkAddress(std::string encodedPrefix, bool standard);

 private:
  void appendPopupAttributes(const RowFacts& facts);
  void appendEnding(std::string_view name, const RowFacts& facts, const PageOptions& options);

  std::string addressPrefix_ = "/";
  bool standardLinks_ = false;
  FileRow row_;
  std::string escapedName_;  // the name's part of the address, without the prefix
  std::string size_;
};

// How the classic row's link is held against the marked extensions: every selected entry in turn,
// up to the first that one of the escaped name's last 3, 4 or 5 characters match (each entry also
// with marking off, when none can match).
struct MarkComparison {
  bool matched = false;
  int compared = -1;  // the entry compared last: the match, or the last selected one; -1: none
};
MarkComparison compareMarks(std::string_view escapedName, const PageOptions& options);

// The entry that the classic row of `name` compares last, its name escaped as its link has it.
int comparedExtension(std::string_view name, const PageOptions& options);

// The last three characters of name, ASCII letters folded to lower case, are "mp3".
bool isMp3Name(std::string_view name);

// The name ends with ".mp3", ASCII letters in any case.
bool hasMp3Extension(std::string_view name);

}  // namespace mp3tohtml
