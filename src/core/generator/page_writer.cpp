/*
 * Converts UTF-8 text to the page's encoding and gathers it in a buffer that goes to the file once
 * a line or block brings it to 64 KiB. The caller must end with flush(), since nothing else sends
 * a partly filled buffer.
 */
#include "generator/page_writer.h"

#include "text/codepage_1252.h"
#include "text/utf8.h"

namespace mp3tohtml {

void appendPageText(std::string& out, std::string_view utf8, PageEncoding encoding) {
  if (encoding == PageEncoding::utf8) {
    appendWellFormedUtf8(out, utf8);
  } else {
    appendWindows1252(out, utf8);
  }
}

void appendPageLine(std::string& out, std::string_view utf8, PageEncoding encoding) {
  appendPageText(out, utf8, encoding);
  out.append("\r\n");
}

PageWriter::PageWriter(PageFile& file, PageEncoding encoding) : file_(file), encoding_(encoding) {
  // The size is checked only after an append, so the buffer can pass kBufferSize; the extra 4096
  // bytes usually spare a reallocation.
  buffer_.reserve(kBufferSize + 4096);
}

void PageWriter::line(std::string_view utf8) {
  if (!status_.ok) return;
  append(utf8);
  endLine();
}

void PageWriter::timeLine(std::string_view utf8) {
  if (!status_.ok) return;
  const std::size_t start = buffer_.size();
  append(utf8);
  // Must precede endLine(), which may flush and so change handedOver_: with 65600 bytes handed
  // over and start at 120, the range begins at file offset 65720.
  file_.allowDifference(handedOver_ + start, buffer_.size() - start);
  endLine();
}

void PageWriter::encoded(std::string_view bytes) {
  if (!status_.ok) return;
  buffer_.append(bytes);
  flushWhenFull();
}

void PageWriter::append(std::string_view utf8) { appendPageText(buffer_, utf8, encoding_); }

void PageWriter::endLine() {
  buffer_.append("\r\n");
  flushWhenFull();
}

void PageWriter::flushWhenFull() {
  if (buffer_.size() >= kBufferSize) flush();
}

void PageWriter::flush() {
  if (!status_.ok || buffer_.empty()) return;
  status_ = file_.write(buffer_);
  handedOver_ += buffer_.size();
  buffer_.clear();
}

}  // namespace mp3tohtml
