/*
 * Runs the page generator end to end and checks what a window would see afterwards: the
 * application state, the progress calls, the messages, the page and the file handed to the shell.
 * The usual test builds a Harness around a file system, fills its listing with list(), adjusts
 * state or options and calls run(); the result and the harness's members are then compared. Two
 * tests call runAutoHtml directly, to put in their own progress handler or their own facts source
 * and playlist. Failures at a chosen entry come from small file systems that throw for one name
 * and forward the rest.
 */
#include "generator/run/generate_index_page.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "generation_harness.h"
#include "generator/facts/threaded_facts_source.h"

namespace mp3tohtml {
namespace {

using namespace runtest;

// Plain words without a character that needs escaping, so the tests that use it are about the
// header readings and not about the tag.
constexpr testing::TagText kCafeTag{"Cafe Blues", "Quiet Trio", "Late", "2001", "Slow"};

TEST(GenerateIndexPageTest, RunLeavesStateAsAWindowExpects) {
  testing::TempDir dir;
  makeFixture(dir);
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  // An empty output name makes the run fall back to index.html, and the name it chose is stored
  // back in the state.
  h.state.outputName.clear();
  // Whatever stands here is replaced by the directory the run worked on, once the run has begun.
  h.state.directoryShown = "typed by the user";
  h.options.id3Popup = true;
  const GenerationResult result = h.run();
  ASSERT_TRUE(result.written);
  EXPECT_EQ(h.state.outputName, "index.html");
  EXPECT_EQ(h.page.openedName, "index.html");
  EXPECT_EQ(h.page.openedDirectory, dir.path());
  EXPECT_EQ(h.shell.files, std::vector<std::string>{dir.path() + "/index.html"});
  EXPECT_EQ(result.pagePath, dir.path() + "/index.html");
  EXPECT_EQ(h.state.directoryShown, dir.path());
  EXPECT_FALSE(h.state.busy);
  EXPECT_FALSE(h.progress.selectedWhileIdle);
  // Five entries are walked but only four become rows: the selection follows the list, including
  // the entry that is left out, while the count follows the page.
  EXPECT_EQ(h.progress.selected, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(h.state.indexCount, 4u);
  EXPECT_EQ(result.rows, 4u);
  EXPECT_EQ(h.state.listing.current, 4);
  // A classic run leaves the position of a marked extension here; the modern run further down
  // leaves -1.
  EXPECT_EQ(h.state.currentExtension, 1);
  EXPECT_TRUE(h.messages.reasons.empty());
}

// A directory that cannot be opened fails the run before it begins: the window shows nothing of it.
TEST(GenerateIndexPageTest, RunThatCannotOpenItsDirectoryLeavesTheWindowAsItWas) {
  testing::TempDir dir;
  PosixFileSystem fs;
  Harness h(fs);
  // The temporary directory exists but holds no such subdirectory, so opening it fails.
  h.state.directory = dir.file("missing");
  // Values that differ from what a started run leaves behind. If the run touched the state before
  // opening the directory, the name, the shown directory, the position or the count of 7 would
  // change.
  h.state.listing.entries.add("a.mp3");
  h.state.listing.current = 0;
  h.state.outputName.clear();
  h.state.directoryShown = "typed by the user";
  h.state.indexCount = 7;
  const GenerationResult result = h.run();
  EXPECT_FALSE(result.written);
  EXPECT_EQ(h.messages.reasons.size(), 1U);
  EXPECT_FALSE(h.state.busy);
  EXPECT_EQ(h.state.outputName, "");
  EXPECT_EQ(h.state.directoryShown, "typed by the user");
  EXPECT_EQ(h.state.indexCount, 7u);
  EXPECT_EQ(h.state.listing.current, 0);
  EXPECT_TRUE(h.progress.selected.empty());
}

// Reading stopped on the fourth entry: the window shows the entry and the rows the run reached.
TEST(GenerateIndexPageTest, RunThatStopsReadingShowsWhereItStopped) {
  // Throws for one exact name and forwards the rest, so the entries before it are read as usual
  // and the run stops at a known place.
  class StopsAtOddRate final : public testing::ForwardingFileSystem {
   public:
    FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override {
      if (name == "Odd Rate.MP3") throw ReadingStopped("Odd Rate.MP3: Too many open files");
      return ForwardingFileSystem::readFacts(directory, name, wanted);
    }
  } fs;
  testing::TempDir dir;
  makeFixture(dir);
  Harness h(fs);
  h.list(dir.path());
  const GenerationResult result = h.run();
  EXPECT_FALSE(result.written);
  EXPECT_EQ(h.messages.reasons, std::vector<std::string>{"Odd Rate.MP3: Too many open files"});
  EXPECT_FALSE(h.state.busy);
  // Position 3 is the fourth entry, the one being read when the exception came. The count is 2
  // although three entries precede it, because one of them gets no row.
  EXPECT_EQ(h.state.listing.current, 3);
  EXPECT_EQ(h.state.indexCount, 2u);
}

// A name set beforehand is kept, both for the page file and in the path given to the shell. The
// directory is empty: a page is written all the same, so no fixture is needed.
TEST(GenerateIndexPageTest, OtherOutputNameIsWrittenAndOpened) {
  testing::TempDir dir;
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  h.state.outputName = "list.htm";
  ASSERT_TRUE(h.run().written);
  EXPECT_EQ(h.page.openedName, "list.htm");
  EXPECT_EQ(h.shell.files, std::vector<std::string>{dir.path() + "/list.htm"});
}

// A single space is not trimmed and does not count as empty, so the fallback to index.html applies
// only to a name of length zero.
TEST(GenerateIndexPageTest, BlankOutputNameIsUsedUnchanged) {
  testing::TempDir dir;
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  h.state.outputName = " ";
  ASSERT_TRUE(h.run().written);
  EXPECT_EQ(h.page.openedName, " ");
}

TEST(GenerateIndexPageTest, EmptyDirectoryHasNoRowsAndLeavesTheCountEmpty) {
  testing::TempDir dir;
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  const GenerationResult result = h.run();
  ASSERT_TRUE(result.written);
  // The whole page is compared, piece by piece, so a stray row or an option's markup would be
  // noticed.
  EXPECT_EQ(*h.page.committed,
            kStart + kBodyFadeOut + kFade + kStyleDefault + kHeading + kKeyGreen + kFooter + kCreated + kEnd);
  // No row was numbered, so the count has no value at all, while the result's own row counter is a
  // plain 0.
  EXPECT_EQ(h.state.indexCount, std::nullopt);
  EXPECT_EQ(result.rows, 0u);
}

TEST(GenerateIndexPageTest, SkipRuleLooksAtTheFirstCharacterOnly) {
  testing::TempDir dir;
  // The first two names start with a skipped character. The third holds both characters later on
  // and has to stay.
  for (const char* name : {"_a.mp3", "&b.mp3", "c_&.mp3", "d.mp3"}) dir.write(name, std::string_view("x"));
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  ASSERT_TRUE(h.run().written);
  const std::string& page = *h.page.committed;
  EXPECT_EQ(page.find("_a.mp3"), std::string::npos);
  EXPECT_EQ(page.find("&b.mp3"), std::string::npos);
  // Numbers go to rows, not to list entries: two names are skipped, so this one is number 1. The
  // ampersand is %26 in the address and &amp; in the text.
  EXPECT_NE(page.find(number(1) + "<a class=\"three\" HREF=\"/c_%26.mp3\">c_&amp;.mp3</A>"), std::string::npos);
  EXPECT_NE(page.find(number(2) + "<a class=\"three\" HREF=\"/d.mp3\">d.mp3</A>"), std::string::npos);
  EXPECT_EQ(h.state.indexCount, 2u);
  // Skipped entries still move the position, so it ends on the last of the four entries although
  // the page has two rows.
  EXPECT_EQ(h.state.listing.current, 3);
}

// Unlike the empty directory, there are entries to walk here, yet the page must not contain even
// the start of a row.
TEST(GenerateIndexPageTest, AllSkippedGivesNoRows) {
  testing::TempDir dir;
  dir.write("_a.mp3", std::string_view("x"));
  dir.write("&b.mp3", std::string_view("x"));
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  const GenerationResult result = h.run();
  ASSERT_TRUE(result.written);
  EXPECT_EQ(result.rows, 0u);
  EXPECT_EQ(h.page.committed->find("<TR><TD ALIGN=LEFT>"), std::string::npos);
}

TEST(GenerateIndexPageTest, VanishedFileGetsNoRowAndNoNumber) {
  testing::TempDir dir;
  makeFixture(dir);
  PosixFileSystem fs;
  Harness h(fs);
  // The listing has to be taken before the file is removed: the run then meets a name it was given
  // but can no longer read.
  h.list(dir.path());
  ::unlink(dir.file("notes.htm").c_str());
  const GenerationResult result = h.run();
  ASSERT_TRUE(result.written);
  // The fixture gives four rows. Without notes.htm the later ones move up: Odd Rate.MP3 becomes
  // number 2 and readme.txt number 3, leaving no gap.
  EXPECT_EQ(result.rows, 3u);
  const std::string& page = *h.page.committed;
  EXPECT_EQ(page.find("notes.htm"), std::string::npos);
  EXPECT_NE(page.find(number(2) + "<a class=\"three\" HREF=\"/Odd+Rate.MP3\">"), std::string::npos);
  EXPECT_NE(page.find(number(3) + "<a class=\"three\" HREF=\"/readme.txt\">"), std::string::npos);
  EXPECT_EQ(h.state.indexCount, 3u);
}

TEST(GenerateIndexPageTest, FileThatCannotBeOpenedKeepsItsRowAndSize) {
  testing::TempDir dir;
  makeFixture(dir);
  RefusingFileSystem fs({"Café Blues.mp3"});
  Harness h(fs);
  h.list(dir.path());
  h.options.id3Popup = h.options.bitrate = true;
  ASSERT_TRUE(h.run().written);
  // The size is still known, 1,234, but no tag or header bytes are: the pop-up takes its form
  // without a tag and the bitrate its non-standard text. The é is one Windows-1252 byte in the
  // page, E9, and %E9 in the address.
  EXPECT_NE(h.page.committed->find(
                number(1) + "<a class=\"three\" HREF=\"/Caf%E9+Blues.mp3\"" + noTag("1,234") +
                "Caf\xE9 Blues.mp3</A> (<B>Non standard bitrate</B>)</TD><TD ALIGN=RIGHT>1,234</TD></TR>\r\n"),
            std::string::npos);
}

TEST(GenerateIndexPageTest, RecordsKeepTheLastFileRead) {
  testing::TempDir dir;
  dir.write("a.mp3", testing::mp3Bytes(testing::kHeader128, 500, &kCafeTag));
  // Frequency code 3 leaves the frequency of the file before.
  dir.write("b.mp3", testing::mp3Bytes({0xFF, 0xFB, 0x9C, 0x00}, 200, nullptr));
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  h.options.id3Popup = h.options.bitrate = true;
  ASSERT_TRUE(h.run().written);
  // The third header byte of b.mp3, 0x9C, is 1001 1100 in binary. The high four bits, 9, mean 128
  // kbit/s for MPEG-1 Layer III; the next two, 11, are frequency code 3, which names no frequency.
  // So 44100 is still the value from a.mp3.
  EXPECT_EQ(h.header.frequencyHz, 44100);
  EXPECT_EQ(h.header.bitrateKbps, 128);
}

// The modern page reads no classic header for a row and compares no marked extension: the
// details panel and the options window keep what they had.
TEST(GenerateIndexPageTest, ModernRunLeavesTheReadingsAndTheCurrentExtension) {
  testing::TempDir dir;
  dir.write("a.mp3", testing::mp3Bytes(testing::kHeader128, 500, &kCafeTag));
  dir.write("b.html", "<p>");
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  h.options.bitrate = true;
  h.options.advanced.style = PageStyle::modern;
  ASSERT_TRUE(h.run().written);
  EXPECT_EQ(h.state.indexCount, 2u);
  EXPECT_EQ(h.state.currentExtension, -1);
  // Empty optionals show that no reading was stored at all, although a.mp3 has a valid header and
  // the bitrate option is on.
  EXPECT_EQ(h.header.bitrateKbps, std::nullopt);
  EXPECT_EQ(h.header.frequencyHz, std::nullopt);
}

TEST(GenerateIndexPageTest, RowNumbersGoPast32767) {
  // Every name measures 0 bytes here: the walk's bound is the list, not a 16-bit count.
  class EmptyFiles final : public testing::PathFileSystem {
   public:
    // Empty although the run has 33000 entries: the names come from state.listing, filled below,
    // and not from a new listing.
    ListResult listFiles(std::string_view) override { return {}; }
    std::optional<std::uint64_t> fileLength(std::string_view) override { return 0; }
    std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override { return 0; }
    FileFacts readFacts(std::string_view, std::string_view, FactsWanted) override { return FileFacts{0}; }
  } fs;
  Harness h(fs);
  // Starting at 100000 gives each name six digits, so order by name is also order by number. The
  // last one, i = 32999, is f132999 and has to be row 33000.
  for (int i = 0; i < 33000; ++i) h.state.listing.entries.add("f" + std::to_string(100000 + i));
  const GenerationResult result = h.run();
  ASSERT_TRUE(result.written);
  EXPECT_EQ(result.rows, 33000u);
  EXPECT_EQ(h.state.indexCount, 33000u);
  EXPECT_NE(h.page.committed->find(number(33000) + "<a class=\"three\" HREF=\"/f132999\">f132999</A>"),
            std::string::npos);
}

TEST(GenerateIndexPageTest, HandlerThatThrowsLeavesNoBusyFlagAndNoPage) {
  class Throwing final : public Progress {
   public:
    // Entries 0 and 1 pass, so the run is under way and busy when the exception comes.
    void walked(std::size_t index, std::uint64_t) override {
      if (index == 2) throw std::runtime_error("handler failed");
    }
  } throwing;
  testing::TempDir dir;
  makeFixture(dir);
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  // The services are put together by hand because this run needs its own progress handler in place
  // of the harness's.
  const RunServices run{h.files, h.clock};
  const AutoHtmlServices services{run, PageFiles{h.page}, h.shell, h.messages};
  // An exception from the handler reaches the caller, unlike a failed page or a lack of memory,
  // which come back as a result. The busy flag and the page must be cleaned up on this way out
  // too.
  EXPECT_THROW(runAutoHtml(h.state, h.options, h.header, services, throwing), std::runtime_error);
  EXPECT_FALSE(h.state.busy);
  EXPECT_GE(h.page.abandons, 1);
  EXPECT_FALSE(h.page.committed.has_value());
  EXPECT_TRUE(h.shell.files.empty());
}

// Out of memory while one file's facts are gathered, by the serial source or by the pool of
// threads: the run fails as when the page cannot be written, and neither the page nor the
// playlist is replaced.
struct OutOfMemoryCase {
  const char* name;
  FactsSourceFactory facts;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in
// messages, so it has to stay in the namespace of its type.
void PrintTo(const OutOfMemoryCase& c, std::ostream* os) { *os << c.name; }

class GenerateOutOfMemoryTest : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(GenerateOutOfMemoryTest, IsAFailedRunThatKeepsTheOldPage) {
  class OutOfMemory final : public testing::ForwardingFileSystem {
   public:
    // With the threaded source this may run on a worker thread; the exception then has to be
    // carried back to the thread of the run, or the program would terminate.
    FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override {
      if (name == "Odd Rate.MP3") throw std::bad_alloc();
      return ForwardingFileSystem::readFacts(directory, name, wanted);
    }
  } fs;
  testing::TempDir dir;
  makeFixture(dir);
  Harness h(fs);
  h.list(dir.path());
  h.options.advanced.playlist = true;
  testing::MemoryPageFile playlist;
  const RunServices run{h.files, h.clock, GetParam().facts};
  const AutoHtmlServices services{run, PageFiles{h.page, &playlist}, h.shell, h.messages};

  // Declared outside the assertion because ASSERT_NO_THROW runs its statement in a block of its
  // own, where a declaration would be lost.
  GenerationResult result;
  ASSERT_NO_THROW(result = runAutoHtml(h.state, h.options, h.header, services, h.progress));
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.error, "out of memory");
  EXPECT_EQ(h.messages.reasons, std::vector<std::string>{"out of memory"});
  EXPECT_FALSE(h.state.busy);
  EXPECT_FALSE(h.page.committed.has_value());
  EXPECT_GE(h.page.abandons, 1);
  // The playlist goes the same way as the page: nothing is committed and it is abandoned at least
  // once.
  EXPECT_FALSE(playlist.committed.has_value());
  EXPECT_GE(playlist.abandons, 1);
  EXPECT_TRUE(h.shell.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, GenerateOutOfMemoryTest,
                         ::testing::Values(OutOfMemoryCase{"Serial", makeSerialFactsSource},
                                           OutOfMemoryCase{"Threaded", threadedFactsSourceFactory(ThreadedFactsConfig{
                                                                           .threads = 4})}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  // Applied to the harness's page file before the run, so that exactly one step fails: opening,
  // writing or committing.
  std::function<void(testing::MemoryPageFile&)> fault;
  std::string reason;
  std::optional<std::uint64_t> count;  // Index Count afterwards
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GenerateFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GenerateFailureTest, TakesTheUnexpectedErrorPath) {
  testing::TempDir dir;
  makeFixture(dir);
  PosixFileSystem fs;
  Harness h(fs);
  h.list(dir.path());
  GetParam().fault(h.page);
  const GenerationResult result = h.run();
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.error, GetParam().reason);
  EXPECT_EQ(h.messages.reasons, std::vector<std::string>{GetParam().reason});
  EXPECT_TRUE(h.shell.files.empty());
  EXPECT_FALSE(h.state.busy);
  EXPECT_FALSE(h.page.committed.has_value());
  EXPECT_GE(h.page.abandons, 1);
  // The count shows how far the run got: 1 when the page cannot be opened, and 4, the fixture's
  // rows, when writing or committing fails.
  EXPECT_EQ(h.state.indexCount, GetParam().count);

  // A new run can start at once.
  h.page = testing::MemoryPageFile();
  // The fresh page file above also drops the fault, so only something the failed run left behind
  // could stop the next one.
  h.messages.reasons.clear();
  EXPECT_TRUE(h.run().written);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, GenerateFailureTest,
    ::testing::Values(
        FailureCase{"Open", [](testing::MemoryPageFile& p) { p.failOpen = true; }, "index.html: Permission denied", 1u},
        FailureCase{"Write", [](testing::MemoryPageFile& p) { p.failWriteAfter = 100; }, "index.html: File too large", 4u},
        FailureCase{"Commit", [](testing::MemoryPageFile& p) { p.failCommit = true; },
                    "index.html: No space left on device", 4u}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace mp3tohtml
