// The page's escapers and encoders on the texts they meet: rows of plain ASCII and with Latin-1
// letters and a dash, file names, tag fields.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "generator/html_text.h"
#include "generator/link_address.h"
#include "text/codepage_1252.h"
#include "text/shown_text.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace mp3tohtml {
namespace {

// One template, run, drives all the benchmarks here: it takes a set of texts and a callable that
// fills a string, and cycles through the set while timing. Functions that already take a string
// and a text are passed as they are; the others are wrapped in lambdas to fit that shape.
// Throughput is counted in input bytes, so escapers whose outputs differ in length can be compared
// on the same texts.
constexpr std::string_view kAsciiRow =
    "<a class=\"three\" HREF=\"/The+Larks+%2D+Morning+Song+00042.mp3\">The Larks - Morning Song "
    "00042.mp3</A> </TD><TD ALIGN=RIGHT>3,456,789</TD></TR>";
// Mixes both forms of an accent: the address has é as the three characters %E9 but à as raw UTF-8,
// and the link text adds a dash of three bytes.
constexpr std::string_view kAccentRow =
    "<a class=\"three\" HREF=\"/Caf%E9+Tacvba+%2D+D%E9j\u00e0+vu+31337.MP3\">Caf\u00e9 Tacvba "
    "\u2013 D\u00e9j\u00e0 vu 31337.MP3</A> </TD><TD ALIGN=RIGHT>3,456,789</TD></TR>";

constexpr std::array<std::string_view, 4> kNames = {
    "The Larks - Morning Song 00042.mp3",
    "Simon & Garfunkel - Rock & Roll 01234.mp3",
    "P\u00e1gina & \u00edndice 00077.html",
    "Caf\u00e9 Tacvba - D\u00e9j\u00e0 vu 31337.MP3",
};

// Blank-padded like the fixed-width fields of a tag. The last one takes two bytes more than it has
// characters, as é and à are two bytes each in UTF-8.
constexpr std::array<std::string_view, 4> kTagFields = {
    "Morning Song                  ",
    "The Larks                     ",
    "Best <of> \\ & more            ",
    "D\u00e9j\u00e0 vu                       ",
};

// Each call appends one text of the set to a cleared buffer; bytes processed are the texts'.
template <std::size_t N, typename Append>
void run(benchmark::State& state, const std::array<std::string_view, N>& texts, Append append) {
  std::string out;
  std::size_t i = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string_view text = texts[i++ % N];
    // Clearing is part of the timed work, but the string keeps its storage, so later passes seldom
    // allocate.
    out.clear();
    append(out, text);
    benchmark::DoNotOptimize(out.data());
    bytes += static_cast<std::int64_t>(text.size());
  }
  // Expects the total over all passes, hence the sum kept in the loop and the single call after
  // it.
  state.SetBytesProcessed(bytes);
}

// With one text, i++ % N is always 0, so each pass measures the same row.
constexpr std::array<std::string_view, 1> kAscii = {kAsciiRow};
constexpr std::array<std::string_view, 1> kAccents = {kAccentRow};

void BM_windows1252Ascii(benchmark::State& state) { run(state, kAscii, appendWindows1252); }
void BM_windows1252Accents(benchmark::State& state) { run(state, kAccents, appendWindows1252); }
void BM_wellFormedUtf8Ascii(benchmark::State& state) { run(state, kAscii, appendWellFormedUtf8); }
void BM_wellFormedUtf8Accents(benchmark::State& state) { run(state, kAccents, appendWellFormedUtf8); }
BENCHMARK(BM_windows1252Ascii);
BENCHMARK(BM_windows1252Accents);
BENCHMARK(BM_wellFormedUtf8Ascii);
BENCHMARK(BM_wellFormedUtf8Accents);

void BM_linkText(benchmark::State& state) { run(state, kNames, appendLinkText); }
void BM_shownText(benchmark::State& state) { run(state, kNames, appendShownText); }
void BM_percentEncoded(benchmark::State& state) {
  run(state, kNames, [](std::string& out, std::string_view name) { appendLinkSegment(out, name, true); });
}
void BM_visibleText(benchmark::State& state) {
  // Assigns rather than appends: visibleText returns its result, so this figure includes making
  // that string.
  run(state, kNames, [](std::string& out, std::string_view name) { out = visibleText(name); });
}
BENCHMARK(BM_linkText);
BENCHMARK(BM_shownText);
BENCHMARK(BM_percentEncoded);
BENCHMARK(BM_visibleText);

void BM_popupText(benchmark::State& state) { run(state, kTagFields, appendPopupText); }
void BM_decodeWindows1252(benchmark::State& state) {
  // Tag bytes as they are on disk: the code page's é and à.
  constexpr std::array<std::string_view, 2> kTagBytes = {"Morning Song                  ",
                                                         "D\xE9j\xE0 vu                       "};
  run(state, kTagBytes, [](std::string& out, std::string_view bytes) {
    // The span views the literal's bytes as unsigned without copying them.
    appendDecodedWindows1252(out, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  });
}
BENCHMARK(BM_popupText);
BENCHMARK(BM_decodeWindows1252);

}  // namespace
}  // namespace mp3tohtml
