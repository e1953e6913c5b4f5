// The modern page's row writer on a fuzzed name and five tag texts. Input: six texts, each up to
// the next NUL: the name, then artist, title, album, year and genre. The row must be well-formed
// UTF-8 holding no control or bidirectional formatting character, its markup must be the markup of
// a row with plain texts (no <, > or " of a text ever raw), and every & must start an entity; the
// row as data must be well-formed, without a raw "<", and no text's quote may end its string.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "generator/html_text.h"
#include "generator/layout/modern_row.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

void checkShown(std::string_view out) {
  std::string wellFormed;
  mp3tohtml::appendWellFormedUtf8(wellFormed, out);
  check(wellFormed == out, "ill-formed UTF-8", out);
  for (std::size_t pos = 0; pos < out.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(out, pos);
    check(!mp3tohtml::isControlCharacter(step.value), "a control character", out);
    check(!mp3tohtml::isBidiControl(step.value), "a bidirectional formatting character", out);
    pos += step.length;
  }
  for (std::size_t at = out.find('&'); at != std::string_view::npos; at = out.find('&', at + 1)) {
    const std::string_view rest = out.substr(at);
    check(
        rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") || rest.starts_with("&quot;"),
        "a bare &", out);
  }
}

std::size_t countOf(std::string_view text, char c) {
  std::size_t n = 0;
  for (const char byte : text) n += byte == c;
  return n;
}

// A text as a cell shows it holds none of the markup's characters.
void checkText(std::string_view out) {
  checkShown(out);
  check(out.find_first_of("<>\"") == std::string_view::npos, "raw markup in a text", out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> texts;
  while (texts.size() < 6) {
    const std::size_t nul = rest.find('\0');
    texts.push_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }

  std::string text;
  mp3tohtml::appendNameText(text, texts[0]);
  checkText(text);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    text.clear();
    mp3tohtml::appendTagText(text, texts[i]);
    checkText(text);
  }

  mp3tohtml::ModernRowBuilder rows("sub/", true);
  mp3tohtml::ModernRowFacts facts;
  facts.bytes = size;
  facts.playable = true;
  facts.seconds = 61;
  facts.bitrateKbps = 128;
  const std::string plain = rows.fileRow("n", 1, facts);
  const std::string plainEntry = rows.dataRow("n", facts);
  facts.artist = texts[1];
  facts.title = texts[2];
  facts.album = texts[3];
  facts.year = texts[4];
  facts.genre = texts[5];
  const std::string row = rows.fileRow(texts[0], 1, facts);
  checkShown(row);
  for (const char markup : {'<', '>', '"'}) {
    check(countOf(row, markup) == countOf(plain, markup), "a text's markup reached the row", row);
  }
  // The same row as data: one JSON array, which no text can end or leave, nor the element it is in.
  const std::string entry = rows.dataRow(texts[0], facts);
  std::string wellFormed;
  mp3tohtml::appendWellFormedUtf8(wellFormed, entry);
  check(wellFormed == entry, "ill-formed UTF-8 in the data", entry);
  check(entry.find_first_of(std::string_view("<\0\n\r\t", 5)) == std::string::npos, "a raw < or control", entry);
  std::size_t quotes = 0;
  for (std::size_t pos = 0; pos < entry.size(); ++pos) {
    if (entry[pos] == '\\') ++pos;
    else quotes += entry[pos] == '"';
  }
  check(quotes == countOf(plainEntry, '"'), "a text's quote ended its string", entry);
  const std::string directory = rows.directoryRow(texts[0], "sub/");
  checkShown(directory);
  for (const char markup : {'<', '>', '"'}) {
    check(countOf(directory, markup) == countOf(rows.directoryRow("n", "sub/"), markup),
          "a name's markup reached the row", directory);
  }
  return 0;
}
