#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ports/page_file.h"

namespace mp3tohtml {

// How page lines reach the file. Windows-1252 is the classic page: a character the code page
// lacks becomes "&#N;". UTF-8 holds every character; a byte of an ill-formed sequence (a file
// name's raw bytes) becomes U+FFFD, so the page is always valid UTF-8.
enum class PageEncoding { windows1252, utf8 };

// Appends text as the page holds it, in its encoding; a line as well, followed by CR LF.
void appendPageText(std::string& out, std::string_view utf8, PageEncoding encoding);
void appendPageLine(std::string& out, std::string_view utf8, PageEncoding encoding);

// Streams page lines to a PageFile: each line in the page's encoding followed by CR LF, gathered
// in one buffer that goes out only when full and at the end, so memory stays flat however many
// rows. After the first failure every further call does nothing; the run asks ok() at its
// checkpoints.
class PageWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit PageWriter(PageFile& file, PageEncoding encoding = PageEncoding::windows1252);

  // One line as it stands.
  void line(std::string_view utf8);
  // The page's creation time: a page that differs from the file at its name only in this line
  // is the same page (see PageFile::allowDifference).
  void timeLine(std::string_view utf8);
  // Bytes already in the page's encoding, line ends included (see appendPageLine).
  void encoded(std::string_view bytes);
  // Hands over what is buffered.
  void flush();

  bool ok() const { return status_.ok; }
  const std::string& error() const { return status_.message; }

 private:
  void append(std::string_view utf8);
  void endLine();
  void flushWhenFull();

  PageFile& file_;
  PageEncoding encoding_;
  std::string buffer_;
  std::uint64_t handedOver_ = 0;  // bytes gone to the file before the buffer's
  IoStatus status_;
};

}  // namespace mp3tohtml
