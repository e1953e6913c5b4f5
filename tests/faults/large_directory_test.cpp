// A directory of 100,000 files (empty ones and tagged ones) with every option on: every row is
// there, numbered 1..N in list order, and memory grows with the names only, not with the rows.
// Memory is measured on the optimised command line (the sanitizers' own memory would swamp it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "faults/directory_fixture.h"
#include "faults/page_rows.h"
#include "faults/watched_run.h"
#include "generator/escape_name.h"
#include "support/mp3_fixtures.h"
#include "support/release_cli.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

struct Measured {
  std::size_t peakKilobytes = 0;
  std::string page;
  std::string out;
};

// One run with every option on, under /usr/bin/time -v for its peak resident set.
Measured generate(const std::string& cli, const std::string& dir) {
  WatchedRun run({"/usr/bin/time", "-v", cli, "--id3-popup", "--bitrate", "--fade-in", "--marquee", "--creation-time",
                  "--mark-links", "--marked-extensions", "html,htm,mp3", dir},
                 {"SOURCE_DATE_EPOCH=1000000000"});
  const WatchedOutcome outcome = run.wait(std::chrono::seconds(120));
  if (outcome.exitCode != 0) throw std::runtime_error("run failed: " + outcome.err);
  static constexpr std::string_view kKey = "Maximum resident set size (kbytes): ";
  const std::size_t at = outcome.err.find(kKey);
  if (at == std::string::npos) throw std::runtime_error("no peak resident set in: " + outcome.err);
  return {std::stoul(outcome.err.substr(at + kKey.size())), readFile(dir + "/index.html"), outcome.out};
}

TEST(LargeDirectoryTest, EveryRowIsThereAndMemoryGrowsWithTheNamesOnly) {
  constexpr std::size_t kSmall = 1'000;
  constexpr std::size_t kLarge = 100'000;
  const std::string cli = releaseCli();
  TempDir small;
  TempDir large;
  makeTracks(small.path(), kSmall);
  const std::size_t nameBytes = makeTracks(large.path(), kLarge);

  const Measured few = generate(cli, small.path());
  const Measured many = generate(cli, large.path());

  EXPECT_EQ(many.out, "Wrote " + large.path() + "/index.html (" + std::to_string(kLarge) + " rows)\n");
  const std::vector<PageRow> rows = pageRows(many.page);
  ASSERT_EQ(rows.size(), kLarge);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "track %06zu of the set.mp3", i);
    ASSERT_EQ(rows[i].number, i + 1);
    // In list order, each link complete: its address, its pop-up, its bitrate and size cell.
    const std::string_view link = rows[i].linkLine;
    ASSERT_NE(link.find("HREF=\"/" + escapeName(name, true) + "\"onMouseOver=\"pop(3,'"), std::string_view::npos)
        << link;
    ASSERT_TRUE(link.ends_with(i % 2 == 0 ? "(<B>128bps</B>)</TD><TD ALIGN=RIGHT>132</TD></TR>"
                                          : "(<B>Non standard bitrate</B>)</TD><TD ALIGN=RIGHT>0</TD></TR>"))
        << link;
  }
  EXPECT_TRUE(many.page.ends_with("</BODY></HTML>\r\n"));

  const std::size_t growth = many.peakKilobytes > few.peakKilobytes ? many.peakKilobytes - few.peakKilobytes : 0;
  const std::size_t allowed = (2 * nameBytes + 4 * 1024 * 1024) / 1024;
  std::printf("peak resident set: %zu kB at %zu files, %zu kB at %zu files (names %zu bytes, allowed growth %zu kB)\n",
              few.peakKilobytes, kSmall, many.peakKilobytes, kLarge, nameBytes, allowed);
  EXPECT_LE(growth, allowed);
}

}  // namespace
}  // namespace mp3tohtml::testing
