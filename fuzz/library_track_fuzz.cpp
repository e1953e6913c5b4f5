// A track's entry in the library block on a fuzzed name and five tag texts. Input: six texts,
// each up to the next NUL: the name, then artist, title, album, year and genre. The entry must be
// well-formed UTF-8 without "<" or a raw control, read back as JSON it must be the texts as the
// page's cells show them, and its address the row's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "generator/html_text.h"
#include "generator/library_block.h"
#include "generator/link_address.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A JSON string at `pos` (its opening quote), decoded; the escapes are those the writer may use.
std::string readString(std::string_view json, std::size_t& pos) {
  check(pos < json.size() && json[pos] == '"', "no string where one belongs", json);
  ++pos;
  std::string text;
  for (;;) {
    check(pos < json.size(), "an unterminated string", json);
    const char c = json[pos++];
    if (c == '"') return text;
    if (c != '\\') {
      text += c;
      continue;
    }
    check(pos < json.size(), "an escape at the end", json);
    const char e = json[pos++];
    switch (e) {
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        check(pos + 4 <= json.size(), "a short \\u escape", json);
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = hexValue(json[pos++]);
          check(digit >= 0, "a \\u escape that is not lowercase hex", json);
          value = value * 16 + static_cast<char32_t>(digit);
        }
        check(value < 0xD800 || value > 0xDFFF, "a surrogate escape", json);
        mp3tohtml::appendUtf8(text, value);
        break;
      }
      default: check(false, "an escape JSON does not have", json);
    }
  }
}

void expect(std::string_view json, std::size_t& pos, char c) {
  check(pos < json.size() && json[pos] == c, "the entry's punctuation", json);
  ++pos;
}

// What a cell shows: its markup with the four entities the writer uses read back.
std::string unescaped(const std::string& markup) {
  std::string text;
  for (std::size_t pos = 0; pos < markup.size();) {
    bool entity = false;
    for (const auto& [written, meant] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
      if (std::string_view(markup).substr(pos).starts_with(written)) {
        text += meant;
        pos += std::string_view(written).size();
        entity = true;
        break;
      }
    }
    if (!entity) text += markup[pos++];
  }
  return text;
}

std::string shownTag(std::string_view text) {
  std::string cell;
  mp3tohtml::appendTagText(cell, text);
  return unescaped(cell);
}

std::string shownName(std::string_view name) {
  std::string cell;
  mp3tohtml::appendNameText(cell, name);
  return unescaped(cell);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> texts;
  std::size_t start = 0;
  while (texts.size() < 6) {
    const std::size_t end = input.find('\0', start);
    texts.push_back(input.substr(std::min(start, input.size()), end == std::string_view::npos ? end : end - start));
    start = end == std::string_view::npos ? input.size() : end + 1;
  }
  const std::string_view name = texts[0];
  std::string href = "/pre fix/";
  mp3tohtml::appendLinkSegment(href, name, true);
  const std::optional<int> seconds = size % 3 == 0 ? std::nullopt : std::optional<int>(static_cast<int>(size));
  std::string entry;
  mp3tohtml::appendLibraryTrack(
      entry, mp3tohtml::LibraryTrack{href, name, texts[2], texts[1], texts[3], texts[4], texts[5], seconds});

  for (std::size_t pos = 0; pos < entry.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(entry, pos);
    check(step.valid, "ill-formed UTF-8", entry);
    check(step.value != '<', "a raw <", entry);
    check(step.value >= 0x20 || (step.value == '\n' && pos + 1 == entry.size()), "a raw control", entry);
    pos += step.length;
  }

  std::size_t pos = 0;
  std::vector<std::string> read;
  for (int i = 0; i < 6; ++i) {
    expect(entry, pos, ',');
    read.push_back(readString(entry, pos));
  }
  check(read[0] == href, "the address is not the row's", entry);
  std::string text = shownTag(texts[2]);
  if (text.empty()) text = shownName(name);
  check(read[1] == text, "the text is not the shown title or name", entry);
  check(read[2] == shownTag(texts[1]) && read[3] == shownTag(texts[3]) && read[4] == shownTag(texts[4]) &&
            read[5] == shownTag(texts[5]),
        "a tag is not as the page shows it", entry);
  expect(entry, pos, ',');
  const std::string length = seconds ? std::to_string(*seconds) : "null";
  check(entry.substr(pos) == length + "]\n", "the length and the entry's end", entry);
  return 0;
}
