// The page encoder on a row of plain ASCII and on one with Latin-1 letters and a dash.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "text/codepage_1252.h"

namespace mp3tohtml {
namespace {

constexpr std::string_view kAsciiRow =
    "<a class=\"three\" HREF=\"/The+Larks+%2D+Morning+Song+00042.mp3\">The Larks - Morning Song "
    "00042.mp3</A> </TD><TD ALIGN=RIGHT>3,456,789</TD></TR>";
constexpr std::string_view kAccentRow =
    "<a class=\"three\" HREF=\"/Caf%E9+Tacvba+%2D+D%E9j\u00e0+vu+31337.MP3\">Caf\u00e9 Tacvba "
    "\u2013 D\u00e9j\u00e0 vu 31337.MP3</A> </TD><TD ALIGN=RIGHT>3,456,789</TD></TR>";

void encode(benchmark::State& state, std::string_view line) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    appendWindows1252(out, line);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_windows1252Ascii(benchmark::State& state) { encode(state, kAsciiRow); }
void BM_windows1252Accents(benchmark::State& state) { encode(state, kAccentRow); }
BENCHMARK(BM_windows1252Ascii);
BENCHMARK(BM_windows1252Accents);

}  // namespace
}  // namespace mp3tohtml
