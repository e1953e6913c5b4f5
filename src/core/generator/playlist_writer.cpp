#include "generator/playlist_writer.h"

#include <cstdint>

#include "metadata/audio_facts.h"
#include "text/append_escaped.h"
#include "text/decimal.h"
#include "text/percent_escape.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// The controls and the two separators at which readers that split lines as Python's
// str.splitlines does (U+2028, U+2029 as well as LF, CR, VT, FF, U+001C-U+001E, U+0085) end a
// line: what followed would be read as an entry of its own.
constexpr bool breaksOrControls(char32_t c) { return isControlCharacter(c) || isLineOrParagraphSeparator(c); }

// Text of an #EXTINF line: each of those as a blank, each ill-formed byte as U+FFFD, the rest as
// names and tags are shown.
void appendText(std::string& out, std::string_view text) {
  const auto mayBreak = [](unsigned char byte) { return byte < 0x20 || byte >= 0x7F; };
  appendEscaped(out, text, mayBreak, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(text, pos);
    if (!step.valid) {
      appendUtf8(out, U'\uFFFD');
    } else if (breaksOrControls(step.value)) {
      out.push_back(' ');
    } else {
      appendShownText(out, text.substr(pos, step.length));
    }
    return step.length;
  });
}

// What an entry cannot hold raw: "%", "#" and "?", which a player reading it as an address takes
// for an escape, a fragment or a query; a backslash, which mpg123 takes for a separator; controls,
// U+2028 and U+2029, which may end the line; the bidirectional formatting characters, which would
// disguise the line as it is shown; and ill-formed bytes, as the file is UTF-8. Blanks, letters of
// every script and the rest stay raw, so that players that read an entry on disk as a path find
// the file, and over HTTP they encode them themselves.
constexpr bool heldRaw(char32_t c) {
  if (c < 0x80) return !isControlCharacter(c) && c != '%' && c != '#' && c != '?' && c != '\\';
  return !isControlCharacter(c) && !isLineOrParagraphSeparator(c) && !isBidiControl(c);
}

void appendEntry(std::string& out, std::string_view name) {
  // A leading blank would be trimmed, and a colon would make a scheme of what comes before it:
  // "./" keeps either a name of the playlist's own directory.
  if (name.starts_with(' ') || name.find(':') != std::string_view::npos) out += "./";
  const auto mayNeedEscape = [](unsigned char byte) {
    return byte < 0x20 || byte >= 0x7F || byte == '%' || byte == '#' || byte == '?' || byte == '\\';
  };
  appendEscaped(out, name, mayNeedEscape, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(name, pos);
    const std::string_view bytes = name.substr(pos, step.length);
    if (step.valid && heldRaw(step.value)) {
      out += bytes;
    } else {
      for (const char byte : bytes) appendPercentEscape(out, static_cast<std::uint8_t>(byte));
    }
    return step.length;
  });
}

}  // namespace

PlaylistWriter::PlaylistWriter(PageFile& file) : file_(file) {
  buffer_.reserve(kBufferSize + 4096);
  buffer_ += "#EXTM3U";
  endLine();
}

void PlaylistWriter::entry(std::optional<int> seconds, std::string_view text, std::string_view name) {
  if (!status_.ok) return;
  buffer_ += "#EXTINF:";
  if (seconds && *seconds >= 0) {
    appendDecimal(buffer_, static_cast<std::uint64_t>(*seconds));
  } else {
    buffer_ += "-1";
  }
  buffer_ += ',';
  appendText(buffer_, text);
  buffer_ += '\n';
  // Relative, so that a player resolves it against the playlist's own address, served or on
  // disk.
  appendEntry(buffer_, name);
  endLine();
}

void PlaylistWriter::recognitionLine() {
  if (!status_.ok) return;
  buffer_ += kPlaylistRecognitionEnding;
  if (buffer_.size() >= kBufferSize) flush();
}

void PlaylistWriter::endLine() {
  buffer_ += '\n';
  if (buffer_.size() >= kBufferSize) flush();
}

void PlaylistWriter::flush() {
  if (!status_.ok || buffer_.empty()) return;
  status_ = file_.write(buffer_);
  buffer_.clear();
}

std::string_view playlistTitle(const AudioFacts* audio, std::string_view name, std::string& scratch) {
  if (audio == nullptr || audio->artist.empty() || audio->title.empty()) return name;
  scratch.assign(audio->artist);
  scratch += " - ";
  scratch += audio->title;
  return scratch;
}

}  // namespace mp3tohtml
