// Entries that stop being regular files between the listing and the reading: a FIFO, a device,
// a link to a device, a directory, a vanished file. The run must neither hang nor crash; each such
// entry simply gets no row. Every run is a child process killed after a deadline.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/details_panel.h"
#include "faults/directory_fixture.h"
#include "faults/page_rows.h"
#include "faults/watched_run.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "support/child_process.h"
#include "support/generator_fakes.h"
#include "support/path_readers.h"
#include "support/swap_after_listing.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

using std::chrono::seconds;

const std::vector<EntrySwap> kSwaps = {
    {"fifo.mp3", makeFifo},           {"device.mp3", makeZeroDevice},  {"zero-link.mp3", linkToZero},
    {"directory.mp3", makeDirectory}, {"vanished.mp3", leaveVanished},
};

void swapAll(const std::string& dir, const std::string& prefix) { swapEntries(dir, prefix, kSwaps); }

void makeRacers(const std::string& dir, const std::string& prefix) {
  for (const EntrySwap& swap : kSwaps) writeBytes(dir + "/" + prefix + swap.name, taggedMp3("Raced"));
}

void expectNumberedOneToN(const std::string& page, std::size_t n) {
  const std::vector<PageRow> rows = pageRows(page);
  ASSERT_EQ(rows.size(), n);
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].number, i + 1) << "row " << i;
}

TEST(EntryRaceTest, EntriesSwappedAfterTheListingGetNoRowAndTheRunEnds) {
  TempDir dir;
  TempDir out;
  makeTracks(dir.path(), 10);
  makeRacers(dir.path(), "");

  const std::optional<int> status = inChild(
      [&] {
        SwapAfterListing files([&] { swapAll(dir.path(), ""); });
        AppState state;
        state.directory = dir.path();
        state.listing.entries = files.listFiles(dir.path()).names;
        if (state.listing.entries.size() != 10 + kSwaps.size()) return 3;
        PageOptions options;
        options.id3Popup = true;
        options.bitrate = true;
        const std::optional<std::string> page = pageInMemory(state, options, files);
        if (!page) return 1;
        writeBytes(out.file("page.html"), *page);
        return 0;
      },
      seconds(20));

  ASSERT_TRUE(status.has_value()) << "the run hung and was killed";
  ASSERT_EQ(*status, 0);
  const std::string page = readFile(out.file("page.html"));
  expectNumberedOneToN(page, 10);
  for (const EntrySwap& swap : kSwaps) EXPECT_EQ(page.find(swap.name), std::string::npos) << swap.name;
}

// The readers that open by name without a listing (the details panel, and reads by path): a FIFO
// without a writer, a device, a link to a device or a directory is refused, not waited on.
TEST(EntryRaceTest, ReadersOpeningANonRegularEntryReturnAtOnce) {
  TempDir dir;
  makeRacers(dir.path(), "");
  swapAll(dir.path(), "");
  for (const EntrySwap& swap : kSwaps) {
    const std::string path = dir.file(swap.name);
    const std::optional<int> status = inChild(
        [&] {
          PosixFileSystem files;
          std::array<std::uint8_t, 128> bytes{};
          if (testing::readAtPath(files, path, 0, bytes)) return 1;
          AppState state;
          state.directory = dir.path();
          state.listing.entries.add(swap.name);
          PageOptions options;
          HeaderReadings header;
          DetailsPanel panel;
          showFileDetails(state, panel, options, header, files, 0);
          if (panel.size || header.bitrateKbps) return 2;
          return panel.hasTag ? 3 : 0;
        },
        seconds(20));
    ASSERT_TRUE(status.has_value()) << swap.name << ": the read hung and was killed";
    EXPECT_EQ(*status, 0) << swap.name;
  }
}

// The command line on a real directory, swapped while it runs: the raced names sort after 20,000
// tracks, and the swap comes once the page has its first rows, so the listing is done and the
// raced entries are not read yet.
TEST(EntryRaceTest, CommandLineRacedWhileWritingNeitherHangsNorCrashes) {
  TempDir dir;
  constexpr std::size_t kTracks = 20'000;
  const std::string path = std::filesystem::canonical(dir.path());
  makeTracks(path, kTracks);
  makeRacers(path, "zz ");

  WatchedRun run({MP3TOHTML_CLI, "--id3-popup", "--bitrate", path}, {"SOURCE_DATE_EPOCH=0"});
  bool swapped = false;
  const auto until = std::chrono::steady_clock::now() + seconds(60);
  while (!swapped && run.running() && std::chrono::steady_clock::now() < until) {
    if (const auto offset = run.pageOffset(path); offset && *offset > 0) {
      run.kill(SIGSTOP);  // held while the entries change, however busy the machine is
      swapAll(path, "zz ");
      swapped = true;
      run.kill(SIGCONT);
    }
  }
  const WatchedOutcome outcome = run.wait(seconds(20));
  ASSERT_TRUE(swapped) << "the run ended before it had written any rows";
  ASSERT_FALSE(outcome.timedOut) << "the run hung and was killed";
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "Wrote " + path + "/index.html (" + std::to_string(kTracks) + " rows)\n");

  const std::string page = readFile(path + "/index.html");
  expectNumberedOneToN(page, kTracks);
  // No raced name has a row: the swap came before the walk reached them, so the race was real.
  EXPECT_EQ(page.find("zz+"), std::string::npos);
}

}  // namespace
}  // namespace mp3tohtml::testing
