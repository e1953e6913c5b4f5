// The playlist writer on a fuzzed length, #EXTINF text and file name. Input: one byte for the
// length (255 for none, else the byte less 8, so negatives too), the text up to the first NUL,
// then the name. Read back as a reader that splits lines as Python's str.splitlines does, the
// playlist must be its first line, the entry's two lines and the recognition line, no more, and
// the entry line must hold nothing a player would misread and decode to the name's very bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "generator/playlist_writer.h"
#include "ports/page_file.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

class StringPageFile final : public mp3tohtml::PageFile {
 public:
  mp3tohtml::IoStatus open(std::string_view, std::string_view) override { return {}; }
  mp3tohtml::IoStatus write(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
  mp3tohtml::IoStatus commit() override { return {}; }
  void abandon() noexcept override {}

  std::string text;
};

// Where str.splitlines ends a line; "\r\n" counts as one break.
bool isLineBoundary(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case U'\x1C':
    case U'\x1D':
    case U'\x1E':
    case U'\x85':
    case U'\u2028':
    case U'\u2029': return true;
    default: return false;
  }
}

// The lines of well-formed UTF-8 text as str.splitlines gives them.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(text, pos);
    if (!isLineBoundary(step.value)) {
      pos += step.length;
      continue;
    }
    lines.push_back(text.substr(start, pos - start));
    pos += step.length;
    if (step.value == U'\r' && pos < text.size() && text[pos] == '\n') ++pos;
    start = pos;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes an entry line stands for, or nothing when it holds what an entry must not hold raw:
// "#", "?", a backslash, a "%" that starts no upper-case %XX, a control, U+2028, U+2029 or a
// bidirectional formatting character. "./" goes first when the name starts with a blank or holds
// a colon.
std::optional<std::string> decodeEntry(std::string_view line, std::string_view name) {
  const bool behindDirectory = name.starts_with(' ') || name.find(':') != std::string_view::npos;
  if (behindDirectory) {
    if (!line.starts_with("./")) return std::nullopt;
    line.remove_prefix(2);
  }
  std::string bytes;
  for (std::size_t pos = 0; pos < line.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(line, pos);
    const char32_t c = step.value;
    if (c == '%') {
      if (pos + 2 >= line.size()) return std::nullopt;
      const int high = hexValue(line[pos + 1]);
      const int low = hexValue(line[pos + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(static_cast<char>(high * 16 + low));
      pos += 3;
      continue;
    }
    if (!step.valid || c == '#' || c == '?' || c == '\\' || mp3tohtml::isControlCharacter(c) ||
        mp3tohtml::isLineOrParagraphSeparator(c) || mp3tohtml::isBidiControl(c)) {
      return std::nullopt;
    }
    bytes.append(line.substr(pos, step.length));
    pos += step.length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::optional<int> seconds = data[0] == 0xFF ? std::nullopt : std::optional<int>(int{data[0]} - 8);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view text = rest.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  StringPageFile file;
  mp3tohtml::PlaylistWriter playlist(file);
  playlist.entry(seconds, text, name);
  playlist.recognitionLine();
  playlist.flush();
  check(playlist.ok(), "a write that cannot fail failed");
  const std::string& out = file.text;

  std::string wellFormed;
  mp3tohtml::appendWellFormedUtf8(wellFormed, out);
  check(wellFormed == out, "ill-formed UTF-8 in the playlist", out);
  const std::vector<std::string_view> lines = splitLines(out);
  check(lines.size() == 4, "not the first line, two lines of the entry and the recognition line", out);
  check(lines[0] == "#EXTM3U", "first line", out);
  check(lines[3] == "# <!-- mp3tohtml -->", "last line", out);

  const std::string length = seconds && *seconds >= 0 ? std::to_string(*seconds) : std::string("-1");
  const std::string infoStart = "#EXTINF:" + length + ",";
  check(lines[1].starts_with(infoStart), "#EXTINF line's start", out);
  // Every code point of the text, and every ill-formed byte, stays one code point.
  check(mp3tohtml::countCodePoints(lines[1].substr(infoStart.size())) == mp3tohtml::countCodePoints(text),
        "text lost or gained code points", out);

  const std::optional<std::string> entry = decodeEntry(lines[2], name);
  check(entry.has_value(), "entry holds what it must not hold raw", out);
  check(*entry == name, "entry does not decode to the name", out);
  return 0;
}
