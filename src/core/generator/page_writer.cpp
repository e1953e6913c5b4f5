#include "generator/page_writer.h"

#include "text/codepage_1252.h"
#include "text/utf8.h"

namespace mp3tohtml {

PageWriter::PageWriter(PageFile& file, PageEncoding encoding) : file_(file), encoding_(encoding) {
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
  file_.allowDifference(handedOver_ + start, buffer_.size() - start);
  endLine();
}

void PageWriter::append(std::string_view utf8) {
  if (encoding_ == PageEncoding::utf8) {
    appendWellFormedUtf8(buffer_, utf8);
  } else {
    appendWindows1252(buffer_, utf8);
  }
}

void PageWriter::endLine() {
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) flush();
}

void PageWriter::flush() {
  if (!status_.ok || buffer_.empty()) return;
  status_ = file_.write(buffer_);
  handedOver_ += buffer_.size();
  buffer_.clear();
}

}  // namespace mp3tohtml
