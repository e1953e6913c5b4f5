#include "generator/playlist_writer.h"

#include <cstdint>

#include "metadata/audio_facts.h"
#include "text/decimal.h"
#include "text/percent_escape.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

// Text of an #EXTINF line: controls (a line break among them) as a blank, each ill-formed byte
// as U+FFFD.
void appendText(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decodeUtf8At(text, pos);
    if (!step.valid) {
      appendUtf8(out, U'\uFFFD');
    } else if (isControlCharacter(step.value)) {
      out.push_back(' ');
    } else {
      out.append(text.substr(pos, step.length));
    }
    pos += step.length;
  }
}

// An address as the page's link has it, but with the bytes that would split the line or break
// the UTF-8 percent-encoded: a server decodes those to the very bytes of the name.
void appendAddress(std::string& out, std::string_view address) {
  for (std::size_t pos = 0; pos < address.size();) {
    const Utf8Step step = decodeUtf8At(address, pos);
    if (step.valid && step.value >= 0x20 && step.value != 0x7F) {
      out.append(address.substr(pos, step.length));
    } else {
      appendPercentEscape(out, static_cast<std::uint8_t>(address[pos]));
    }
    pos += step.length;
  }
}

}  // namespace

PlaylistWriter::PlaylistWriter(PageFile& file) : file_(file) {
  buffer_.reserve(kBufferSize + 4096);
  buffer_ += "#EXTM3U";
  endLine();
}

void PlaylistWriter::entry(std::optional<int> seconds, std::string_view text, std::string_view address) {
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
  appendAddress(buffer_, address);
  endLine();
}

void PlaylistWriter::comment(std::string_view text) {
  if (!status_.ok) return;
  buffer_ += "# ";
  appendText(buffer_, text);
  endLine();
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
