// The row's hot functions: link address escaping, size formatting and a whole row with every
// option on (marker search, ID3 pop-up, bitrate ending).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "generator/escape_name.h"
#include "generator/layout/file_row.h"
#include "generator/size_text.h"
#include "metadata/id3v1_tag.h"
#include "options/page_options.h"

namespace mp3tohtml {
namespace {

// Measures three text-building steps in rising scope: one escaped name, one formatted size and one
// complete row. Each benchmark does its set-up before the timed loop, then varies the input on
// every pass and hands the result's data pointer to DoNotOptimize, so the compiler cannot drop the
// work. The names mix plain ASCII, ampersands and accented letters, so the averages blend cheap
// and costly cases.
constexpr std::array<std::string_view, 4> kNames = {
    "The Larks - Morning Song 00042.mp3",
    "Simon & Garfunkel - Rock & Roll 01234.mp3",
    "P\u00e1gina & \u00edndice 00077.html",
    "Caf\u00e9 Tacvba - D\u00e9j\u00e0 vu 31337.MP3",
};

void BM_escapeName(benchmark::State& state) {
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    // Clearing rather than recreating the string lets later passes reuse its capacity, so
    // allocation barely counts.
    out.clear();
    appendEscapedName(out, kNames[i++ % kNames.size()], true);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_escapeName);

void BM_sizeText(benchmark::State& state) {
  std::string out;
  std::uint64_t n = 123456789;
  for (auto _ : state) {
    out.clear();
    appendSizeText(out, n++, true);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_sizeText);

PageOptions everyOptionOn() {
  PageOptions options;
  options.id3Popup = true;
  options.bitrate = true;
  for (std::string_view text : {"html", "htm", "shtml", "cgi", "xml"}) {
    // The flag follows the length: "html" (4) gets true, "shtml" (5) gets false.
    options.markedExtensions.entries.push_back(MarkedExtension{std::string(text), text.size() <= 4});
  }
  return options;
}

Id3v1Tag sampleTag() {
  Id3v1Tag tag;
  tag.hasTag = true;
  tag.tagId = "TAG";
  tag.songTitle = "Morning Song                  ";
  tag.artist = "The Larks                     ";
  // The angle brackets, backslash and ampersand give the pop-up text characters that need
  // escaping.
  tag.album = "Best <of> \\ & more            ";
  tag.year = "1999";
  tag.comment = "Ripped by nobody              ";
  return tag;
}

void BM_buildFileRowEveryOption(benchmark::State& state) {
  PageOptions options = everyOptionOn();
  const Id3v1Tag tag = sampleTag();
  RowFacts facts;
  facts.length = 3456789;
  // Only the address is stored, so the tag must outlive the loop.
  facts.tag = &tag;
  facts.bitrateKbps = 128;
  FileRowBuilder builder;
  std::uint64_t v = 0;
  for (auto _ : state) {
    // Incrementing first numbers rows from 1, so the first pass takes kNames[1] and the fourth
    // wraps to kNames[0].
    ++v;
    const FileRow& row = builder.build(kNames[v % kNames.size()], v, facts, options);
    benchmark::DoNotOptimize(row.linkLine.data());
  }
}
BENCHMARK(BM_buildFileRowEveryOption);

}  // namespace
}  // namespace mp3tohtml
