// The stream reader on entries that stop being regular files after the listing: a FIFO named
// x.mp3, a device, a link to /dev/zero. TagLib reads only through the descriptor that was checked
// to be a regular file, so nothing waits on a writer or reads an endless device. Every run is a
// child process killed after a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/details_panel.h"
#include "generator/facts/threaded_facts_source.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "support/child_process.h"
#include "support/generator_fakes.h"
#include "support/mp3_fixtures.h"
#include "support/swap_after_listing.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

using std::chrono::seconds;

const std::vector<EntrySwap> kSwaps = {
    {"x.mp3", makeFifo},
    {"zero.mp3", linkToZero},
    {"device.mp3", makeZeroDevice},
};

struct SourceCase {
  const char* name;
  FactsSourceFactory facts;
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class AccurateInfoRaceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(AccurateInfoRaceTest, EntriesSwappedAfterTheListingNeitherHangNorCrash) {
  TempDir dir;
  TempDir out;
  const std::string song = readFile(encodeNoise(dir, "song.mp3", {"-b", "128"}));
  ASSERT_EQ(::unlink(dir.file("song.mp3.wav").c_str()), 0);
  for (const EntrySwap& swap : kSwaps) dir.write(swap.name, song);

  const std::optional<int> status = inChild(
      [&] {
        TaglibAudioReader reader;
        SwapAfterListing files([&] { swapEntries(dir.path(), "", kSwaps); }, &reader);
        AppState state;
        state.directory = dir.path();
        state.listing.entries = files.listFiles(dir.path()).names;
        if (state.listing.entries.size() != 1 + kSwaps.size()) return 3;
        PageOptions options;
        options.id3Popup = true;
        options.bitrate = true;
        options.advanced.accurateInfo = true;
        HeaderReadings header;
        // The details panel opens by name: each raced entry is refused there too.
        DetailsPanel panel;
        for (std::size_t i = 0; i < state.listing.entries.size(); ++i) {
          showFileDetails(state, panel, options, header, files, i);
        }
        const std::optional<std::string> page = pageInMemory(state, options, files, GetParam().facts);
        if (!page) return 1;
        out.write("page.html", *page);
        return 0;
      },
      seconds(20));

  ASSERT_TRUE(status.has_value()) << "the run hung and was killed";
  ASSERT_EQ(*status, 0);
  const std::string page = readFile(out.file("page.html"));
  EXPECT_NE(page.find(">song.mp3</A> (<B>128bps</B>)"), std::string::npos);
  for (const EntrySwap& swap : kSwaps) EXPECT_EQ(page.find(swap.name), std::string::npos) << swap.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, AccurateInfoRaceTest,
                         ::testing::Values(SourceCase{"Serial", makeSerialFactsSource},
                                           SourceCase{"Threaded", threadedFactsSourceFactory({.threads = 4})}),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml::testing
