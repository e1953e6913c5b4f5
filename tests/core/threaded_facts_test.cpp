#include "generator/facts/threaded_facts_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/auto_html.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "support/generator_fakes.h"
#include "support/path_file_system.h"

namespace mp3tohtml {
namespace {

// Facts made up from the name, so several threads may ask at once. A name holding
// "gone" has vanished since the listing, "locked" can be measured but not opened, "freq3" has a
// header with frequency code 3 (the decoder keeps the previous file's frequency), "tag" has an
// ID3v1 tag. Some names make the asking thread yield, so the pool finishes out of order.
class MadeUpFileSystem final : public testing::PathFileSystem {
 public:
  ListResult listFiles(std::string_view) override { return {}; }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return std::nullopt; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }
  FileFacts readFacts(std::string_view, std::string_view name, FactsWanted wanted) override {
    calls.fetch_add(1, std::memory_order_relaxed);
    const auto has = [name](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (name.size() % 7 == 0) std::this_thread::yield();
    FileFacts facts;
    if (has("gone")) return facts;
    facts.length = 1000 + name.size() * 37;
    if (has("locked") || (!wanted.head && !wanted.tail)) return facts;
    facts.opened = true;
    if (wanted.head) {
      // Third byte: bitrate 128 and, by the name, frequency 48000 (0x94), 44100 (0x90) or code 3 (0x9C).
      facts.head = {0xFF, 0xFB, static_cast<std::uint8_t>(has("freq3") ? 0x9C : (name.size() % 2 ? 0x94 : 0x90)), 0x64};
      facts.headCount = 4;
    }
    if (wanted.tail && has("tag")) {
      const std::string tag = "TAG" + std::string(name.substr(0, 30));
      std::copy(tag.begin(), tag.end(), facts.tail.begin());
      facts.tailCount = facts.tail.size();
    }
    return facts;
  }
  std::atomic<int> calls{0};
};

// 3000 entries of every kind, with a run of skipped names far longer than a window.
NameList madeUpNames() {
  constexpr const char* kKinds[] = {"tag song",  "freq3 tag", "gone",  "locked tag",
                                    "notes.txt", "_partial",  "freq3", "page.htm"};
  NameList names;
  for (int i = 0; i < 3000; ++i) {
    const bool skippedRun = i >= 1200 && i < 1700;
    std::string name = skippedRun ? "_skipped " : std::string(kKinds[i % 8]) + " ";
    name += std::to_string(i);
    name += i % 3 ? ".mp3" : ".MP3";
    names.add(name);
  }
  return names;
}

struct RunOutcome {
  std::string page;
  std::uint64_t rows = 0;
  HeaderReadings header;
  std::optional<std::uint64_t> indexCount;
};

RunOutcome generate(const FactsSourceFactory& facts, bool everyOption, bool skipPartial,
                    PageStyle style = PageStyle::classic) {
  MadeUpFileSystem files;
  HeaderReadings header;
  AppState state;
  state.directory = "/music";
  state.listing.entries = madeUpNames();
  PageOptions options;
  options.id3Popup = options.bitrate = everyOption;
  options.skipPartial = skipPartial;
  options.advanced.style = style;
  options.markedExtensions.entries = {{"html", true}, {"htm", true}, {"shtml", false}};
  testing::MemoryPageFile page;
  testing::FixedClock clock{DateTime{2004, 5, 10, 21, 7, 3}};
  testing::RecordingShell shell;
  testing::RecordingMessages messages;
  NoProgress progress;
  const RunServices run{files, clock, facts};
  const AutoHtmlServices services{run, PageFiles{page}, shell, messages};
  const GenerationResult result = runAutoHtml(state, options, header, services, progress);
  EXPECT_TRUE(result.written) << result.error;
  return RunOutcome{page.committed.value_or(""), result.rows, header, state.indexCount};
}

// Where two pages first part, so that a failure does not print megabytes.
std::string firstDifference(const std::string& a, const std::string& b) {
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (x == a.end() && y == b.end()) return "";
  const auto at = static_cast<std::size_t>(x - a.begin());
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "at byte " + std::to_string(at) + ": " + a.substr(from, 160) + "\n  vs: " + b.substr(from, 160);
}

struct SourceCase {
  const char* name;
  bool everyOption;
  bool skipPartial;
  ThreadedFactsConfig config;
  PageStyle style = PageStyle::classic;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class ThreadedFactsTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ThreadedFactsTest, WritesTheSerialPageByteForByte) {
  const SourceCase& c = GetParam();
  const RunOutcome serial = generate(makeSerialFactsSource, c.everyOption, c.skipPartial, c.style);
  const RunOutcome threaded = generate(threadedFactsSourceFactory(c.config), c.everyOption, c.skipPartial, c.style);
  // The fixture shows what it is for: vanished files take no row, unreadable ones keep theirs.
  const NameList names = madeUpNames();
  std::uint64_t asked = 0;
  for (std::size_t i = 0; i < names.size(); ++i) asked += isSkippedEntry(names[i], c.skipPartial) ? 0 : 1;
  ASSERT_LT(serial.rows, asked);
  if (c.everyOption && c.style == PageStyle::classic) {
    ASSERT_NE(serial.page.find("Non standard bitrate"), std::string::npos);
  }
  EXPECT_EQ(firstDifference(threaded.page, serial.page), "");
  EXPECT_EQ(threaded.rows, serial.rows);
  EXPECT_EQ(threaded.indexCount, serial.indexCount);
  EXPECT_EQ(threaded.header.bitrateKbps, serial.header.bitrateKbps);
  EXPECT_EQ(threaded.header.frequencyHz, serial.header.frequencyHz);
}

const SourceCase kSources[] = {
    {"EveryOptionSmallWindow", true, true, {4, 64}},  {"EveryOptionOneThread", true, true, {1, 32}},
    {"EveryOptionNoSkipping", true, false, {3, 100}}, {"EveryOptionDefaultWindow", true, true, {4}},
    {"DefaultsSmallWindow", false, true, {4, 64}},    {"ModernSmallWindow", true, true, {4, 64}, PageStyle::modern},
};

INSTANTIATE_TEST_SUITE_P(Sources, ThreadedFactsTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// The page's frequency and bitrate come from the last file decoded; with code 3 last, the
// frequency is the previous file's. Checked on a tiny list in both sources.
TEST(ThreadedFactsSourceTest, FrequencyCodeThreeKeepsThePreviousFilesFrequency) {
  for (const FactsSourceFactory& facts :
       {FactsSourceFactory(makeSerialFactsSource), threadedFactsSourceFactory({2, 32})}) {
    MadeUpFileSystem files;
    NameList names;
    names.add("tag odd.mp3");  // 11 characters: 48000
    names.add("freq3 a.mp3");
    const FactsPlan plan{names, FactsWanted{true, true}};
    const DirectoryOpening music = files.openDirectory("/music");
    const std::unique_ptr<FactsSource> source = facts(*music.directory, plan);
    HeaderReadings header;
    header.take(decodeMp3Header(source->at(0).head));
    header.take(decodeMp3Header(source->at(1).head));
    EXPECT_EQ(header.frequencyHz, 48000);
    EXPECT_EQ(header.bitrateKbps, 128);
  }
}

// A walk that stops early (a write failed) must not leave the pool hanging.
TEST(ThreadedFactsSourceTest, StopsWhenTheWalkEndsEarly) {
  MadeUpFileSystem files;
  const NameList names = madeUpNames();
  const FactsPlan plan{names, FactsWanted{true, true}};
  const DirectoryOpening music = files.openDirectory("/music");
  {
    ThreadedFactsSource source(*music.directory, plan, ThreadedFactsConfig{4, 64});
    EXPECT_TRUE(source.at(0).opened);
  }
  EXPECT_LT(files.calls.load(), 3000);
}

// Entries named by their list position ("t12", or "_12" for a partial download, which a walk
// that skips partial names never asks for): each one's length is its position. Records what the
// pool reads against how far the walk has come, and fails the entry it is told to.
class PositionFileSystem final : public testing::PathFileSystem {
 public:
  ListResult listFiles(std::string_view) override { return {}; }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return std::nullopt; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }
  FileFacts readFacts(std::string_view, std::string_view name, FactsWanted) override {
    const std::size_t position = std::stoull(std::string(name.substr(1)));
    reads.fetch_add(1);
    if (name.front() == '_') partialReads.fetch_add(1);
    const std::size_t walk = walkAt.load();
    const std::size_t ahead = position > walk ? position - walk : 0;
    for (std::size_t seen = furthestAhead.load(); ahead > seen && !furthestAhead.compare_exchange_weak(seen, ahead);) {
    }
    if (position == failing) throw ReadingStopped(std::string(name) + ": Too many open files");
    FileFacts facts;
    facts.length = position;
    return facts;
  }

  std::size_t failing = static_cast<std::size_t>(-1);
  std::atomic<std::size_t> walkAt{0};  // the entry the walk asks for, or last asked for
  std::atomic<int> reads{0};
  std::atomic<int> partialReads{0};
  std::atomic<std::size_t> furthestAhead{0};
};

// Runs of partial names between the entries the walk asks for, some longer than any window.
NameList positionNames(std::size_t count) {
  NameList names;
  for (std::size_t i = 0; i < count; ++i) {
    const bool partial = (i / 100) % 3 == 1 || (i >= 9000 && i < 14000);
    names.add((partial ? "_" : "t") + std::to_string(i));
  }
  return names;
}

struct BoundCase {
  const char* name;
  ThreadedFactsConfig config;
  PageStyle style = PageStyle::classic;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ThreadedFactsBoundTest : public ::testing::TestWithParam<BoundCase> {};

// A walk slower than the pool: the pool reads each entry asked for once, no partial name at all,
// and nothing as far as a window past the walk, however far ahead it would run.
TEST_P(ThreadedFactsBoundTest, ReadsWhatTheWalkAsksForOnceAndNoFurtherAheadThanTheWindow) {
  const ThreadedFactsConfig config = GetParam().config;
  const std::size_t window = config.window;
  const NameList names = positionNames(20'000);
  PositionFileSystem files;
  const FactsPlan plan{names, FactsWanted{}, true};
  const DirectoryOpening dir = files.openDirectory("dir");
  int asked = 0;
  {
    ThreadedFactsSource source(*dir.directory, plan, config);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (isSkippedEntry(names[i], true)) continue;
      files.walkAt = i;
      ASSERT_EQ(source.at(i).length, i);
      if (++asked % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  EXPECT_EQ(files.partialReads.load(), 0);
  EXPECT_EQ(files.reads.load(), asked);
  EXPECT_LT(files.furthestAhead.load(), window);
}

const BoundCase kBounds[] = {
    {"SmallWindow", {4, 64}},
    {"OneThread", {1, 32}},
    {"WindowOfAThousand", {8, 1000}},
    {"DefaultWindow", {4}},
};

INSTANTIATE_TEST_SUITE_P(Windows, ThreadedFactsBoundTest, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  FactsSourceFactory facts;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FactsFailureTest : public ::testing::TestWithParam<FailureCase> {};

// An entry that cannot be read fails the walk when it asks for that entry, with what reading it
// threw, and not before: every entry before it comes with its own facts.
TEST_P(FactsFailureTest, ReachesTheWalkAtTheEntryThatFailed) {
  const NameList names = positionNames(3000);
  PositionFileSystem files;
  files.failing = 2005;
  const FactsPlan plan{names, FactsWanted{}, true};
  const DirectoryOpening dir = files.openDirectory("dir");
  const std::unique_ptr<FactsSource> source = GetParam().facts(*dir.directory, plan);
  for (std::size_t i = 0; i < files.failing; ++i) {
    if (isSkippedEntry(names[i], true)) continue;
    ASSERT_EQ(source->at(i).length, i);
  }
  try {
    source->at(files.failing);
    ADD_FAILURE() << "no failure";
  } catch (const ReadingStopped& stopped) {
    EXPECT_STREQ(stopped.what(), "t2005: Too many open files");
  }
}

// One the walk does not ask for (as the page's own file) never reaches it, as with the serial
// source, however near the entries it asks for.
TEST_P(FactsFailureTest, NeverReachesAWalkThatDoesNotAskForTheEntry) {
  const NameList names = positionNames(3000);
  PositionFileSystem files;
  files.failing = 2005;
  const FactsPlan plan{names, FactsWanted{}, true};
  const DirectoryOpening dir = files.openDirectory("dir");
  const std::unique_ptr<FactsSource> source = GetParam().facts(*dir.directory, plan);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (isSkippedEntry(names[i], true) || i == files.failing) continue;
    ASSERT_EQ(source->at(i).length, i);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, FactsFailureTest,
                         ::testing::Values(FailureCase{"Serial", makeSerialFactsSource},
                                           FailureCase{"ThreadedSmallWindow", threadedFactsSourceFactory({4, 64})},
                                           FailureCase{"ThreadedDefaultWindow", threadedFactsSourceFactory({4})}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
