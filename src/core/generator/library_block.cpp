#include "generator/library_block.h"

#include <algorithm>
#include <utility>

#include "generator/html_text.h"
#include "generator/page_writer.h"
#include "text/decimal.h"
#include "text/sha256.h"

namespace mp3tohtml {

namespace {

// Each entry ends with a line feed, which no JSON string holds unescaped: where the next begins.
constexpr char kEntryEnd = '\n';

// The block goes out in pieces of about this size: the top page's may be megabytes.
constexpr std::size_t kPiece = 64 * 1024;

void appendIndex(std::string& out, std::int64_t index) {
  if (index < 0) {
    out += '-';
    appendDecimal(out, static_cast<std::uint64_t>(-index));
  } else {
    appendDecimal(out, static_cast<std::uint64_t>(index));
  }
}

// A name or a tag as the page shows it, as a JSON string; an address is its own name.
void appendNameString(std::string& out, std::string_view name) {
  out += '"';
  appendJsonNameText(out, name);
  out += '"';
}

void appendTagString(std::string& out, std::string_view text) {
  out += '"';
  appendJsonTagText(out, text);
  out += '"';
}

class BlockOut {
 public:
  explicit BlockOut(PageWriter& page) : page_(page) {}
  std::string& text() { return text_; }
  void maybeFlush() {
    if (text_.size() >= kPiece) flush();
  }
  void flush() {
    page_.encoded(text_);
    text_.clear();
  }

 private:
  PageWriter& page_;
  std::string text_;
};

}  // namespace

void appendLibraryTrack(std::string& out, const LibraryTrack& track) {
  out += ',';
  appendNameString(out, track.href);
  out += ",\"";
  // A title of nothing a cell would show gives way to the name.
  const std::size_t text = out.size();
  appendJsonTagText(out, track.title);
  if (out.size() == text) appendJsonNameText(out, track.name);
  out += '"';
  for (const std::string_view tag : {track.artist, track.album, track.year, track.genre}) {
    out += ',';
    appendTagString(out, tag);
  }
  out += ',';
  if (track.seconds && *track.seconds >= 0) {
    appendDecimal(out, static_cast<std::uint64_t>(*track.seconds));
  } else {
    out += "null";
  }
  out += ']';
  out += kEntryEnd;
}

void PageLibrary::add(std::string_view address, std::string_view name, std::string tracks, PageLibrary below) {
  const auto at = static_cast<std::int64_t>(folders_.size());
  LibraryFolder& folder = folders_.emplace_back();
  appendNameString(folder.address, address);
  appendNameString(folder.name, name);
  folder.tracks = std::move(tracks);
  folders_.reserve(folders_.size() + below.folders_.size());
  for (LibraryFolder& inner : below.folders_) {
    inner.parent = inner.parent < 0 ? at : inner.parent + at + 1;
    folders_.push_back(std::move(inner));
  }
}

void writeLibraryBlock(PageWriter& page, const LibraryHead& head, const PageLibrary* library) {
  BlockOut out(page);
  std::string& text = out.text();
  text += R"(<script type="application/json" id="library">{"v":1,"tree":)";
  appendNameString(text, head.tree);
  text += R"(,"top":)";
  appendNameString(text, head.top);
  text += R"(,"page":)";
  appendNameString(text, head.page);
  if (head.absolute) text += R"(,"absolute":true)";
  text += R"(,"dirs":[)";
  const std::vector<LibraryFolder> none;
  const std::vector<LibraryFolder>& folders = library ? library->folders() : none;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const LibraryFolder& folder = folders[i];
    text += i == 0 ? "[" : ",[";
    appendIndex(text, folder.parent);
    text += ',';
    text += folder.address;
    text += ',';
    text += folder.name;
    text += ']';
    out.maybeFlush();
  }
  text += R"(],"tracks":[)";
  bool first = true;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string_view tracks = folders[i].tracks;
    std::size_t start = 0;
    while (start < tracks.size()) {
      const std::size_t end = std::min(tracks.find(kEntryEnd, start), tracks.size());
      text += first ? "[" : ",[";
      first = false;
      appendDecimal(text, i);
      text.append(tracks, start, end - start);
      start = end + 1;
      out.maybeFlush();
    }
  }
  text += "]}</script>\r\n";
  out.flush();
}

std::string libraryTreeId(std::string_view resolvedTop) {
  constexpr std::string_view kHex = "0123456789abcdef";
  // Of the program's own name too, so the id is not the bare hash of a path.
  std::string input = "mp3tohtml library ";
  input += resolvedTop;
  const auto digest = sha256(input);
  std::string id;
  for (std::size_t i = 0; i < 8; ++i) {
    id += kHex[digest[i] >> 4];
    id += kHex[digest[i] & 0xF];
  }
  return id;
}

}  // namespace mp3tohtml
