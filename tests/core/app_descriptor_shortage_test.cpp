// The window while the system runs out of descriptors. "Auto HTML" stops with "Unexpected Error",
// and the page and playlist of the last good run stay byte for byte, rather than being replaced by
// a page whose songs read as unreadable files. The list and the details panel write nothing: they
// show what they can.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "app/details_panel.h"
#include "app/main_logic.h"
#include "app/startup.h"
#include "generator/playlist_writer.h"
#include "platform/posix/atomic_page_file.h"
#include "ports/dialogs.h"
#include "support/child_process.h"
#include "support/cli_runner.h"
#include "support/forwarding_file_system.h"
#include "support/generator_fakes.h"
#include "support/page_fixture.h"
#include "support/path_file_system.h"
#include "support/taken_descriptors.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::readFile;
using testing::TempDir;

constexpr std::string_view kOldPage = "<HTML>the page of the last good run</HTML>\r\n";
constexpr std::string_view kOldPlaylist = "#EXTM3U\n# the playlist of the last good run\n";

// The real files; when the second song is read, every descriptor but one is taken, so its
// directory opens and the song itself does not.
class ExhaustedAtTheSecondSong final : public testing::ForwardingFileSystem {
 public:
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override {
    if (name != "b.mp3") return ForwardingFileSystem::readFacts(directory, name, wanted);
    const testing::TakenDescriptors taken(1);
    return ForwardingFileSystem::readFacts(directory, name, wanted);
  }
};

class NoDialogs final : public Dialogs {
 public:
  std::optional<ChosenFile> chooseFileInDirectory() override { return std::nullopt; }
};

TEST(AppDescriptorShortageTest, AutoHtmlKeepsTheOldPageAndTellsOfAnUnexpectedError) {
  TempDir dir;
  TempDir out;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
    dir.write(name, testing::mp3Bytes(testing::kHeader128, 400, nullptr));
  }
  dir.write("index.html", kOldPage);
  dir.write(kPlaylistName, kOldPlaylist);
  const std::set<std::string> before = testing::entries(dir.path());

  const std::optional<int> status = testing::inChild(
      [&]() -> int {
        if (!testing::limitDescriptors(64)) return 20;
        ExhaustedAtTheSecondSong files;
        NoDialogs dialogs;
        testing::RecordingShell shell;
        testing::RecordingMessages messages;
        testing::FixedClock clock{DateTime{2004, 5, 10, 21, 7, 3}};
        AtomicPageFile page;
        AtomicPageFile playlist;
        // One CPU: the walk reads the songs itself. Threads of a pool would open and close
        // descriptors while the second song's are taken, so the shortage would come and go.
        MainLogic logic(AppServices{files, dialogs, shell, messages, clock, page, &playlist, nullptr}, dir.path());
        logic.state().directory = dir.path();
        logic.state().listing.directory = dir.path();
        logic.refresh();
        logic.options().bitrate = true;
        logic.options().advanced.playlist = true;
        NoProgress progress;
        const GenerationResult result = logic.autoHtml(progress);
        std::string report = result.written ? "written\n" : "not written\n";
        for (const std::string& reason : messages.reasons) report += "Unexpected Error: " + reason + "\n";
        for (const std::string& opened : shell.files) report += "opened " + opened + "\n";
        out.write("report", report);
        return 0;
      },
      std::chrono::seconds(20));

  ASSERT_TRUE(status.has_value()) << "the run hung and was killed";
  ASSERT_EQ(*status, 0);
  EXPECT_EQ(readFile(out.file("report")),
            "not written\nUnexpected Error: " + dir.file("b.mp3") + ": Too many open files\n");
  EXPECT_EQ(readFile(dir.file("index.html")), kOldPage);
  EXPECT_EQ(readFile(dir.file(kPlaylistName)), kOldPlaylist);
  EXPECT_EQ(testing::entries(dir.path()), before) << "a temporary file was left behind";
}

// Short of descriptors for listing and for the stream reader's own descriptor; a file opened
// alone is a 400-byte file whose four header bytes read as 128 kbit/s.
class ShortOfDescriptors final : public testing::PathFileSystem {
 public:
  ListResult listFiles(std::string_view directory) override {
    throw ReadingStopped(std::string(directory) + ": Too many open files");
  }
  FileFacts readFacts(std::string_view directory, std::string_view, FactsWanted wanted) override {
    if (wanted.audio) throw ReadingStopped(std::string(directory) + ": Too many open files");
    FileFacts facts;
    facts.length = 400;
    facts.opened = true;
    std::copy(testing::kHeader128.begin(), testing::kHeader128.end(), facts.head.begin());
    facts.headCount = 4;
    return facts;
  }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return 400; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }
};

TEST(AppDescriptorShortageTest, TheListComesOutEmptyAndTheDetailsShowTheClassicReadings) {
  ShortOfDescriptors files;
  AppState state;
  state.directory = "/music/";
  state.listing.directory = "/music/";
  state.listing.entries.add("earlier.mp3");
  rereadFileList(state.listing, files);
  EXPECT_TRUE(state.listing.entries.empty());

  state.listing.entries.add("song.mp3");
  PageOptions options;
  options.advanced.accurateInfo = true;  // the stream is read through the directory, and cannot be
  HeaderReadings header;
  DetailsPanel panel;
  showFileDetails(state, panel, options, header, files, 0);
  EXPECT_EQ(sizeBoxText(panel), "400");
  EXPECT_EQ(bitrateBoxText(panel), "128bps");
  EXPECT_EQ(frequencyBoxText(panel), "44100Hz");
}

}  // namespace
}  // namespace mp3tohtml
