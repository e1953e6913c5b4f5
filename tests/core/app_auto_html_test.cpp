// "Auto HTML" in the window while the system runs out of descriptors: the run stops with
// "Unexpected Error", and the page and playlist of the last good run stay byte for byte, rather
// than being replaced by a page whose songs read as unreadable files.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "app/main_logic.h"
#include "generator/subdirectory_plan.h"
#include "platform/posix/atomic_page_file.h"
#include "ports/dialogs.h"
#include "ports/notice_box.h"
#include "support/child_process.h"
#include "support/cli_runner.h"
#include "support/forwarding_file_system.h"
#include "support/generator_fakes.h"
#include "support/page_fixture.h"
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

class NoNotices final : public NoticeBox {
 public:
  void notice(std::string_view) override {}
};

TEST(AppAutoHtmlTest, OutOfDescriptorsTheOldPageStaysAndTheWindowTellsOfAnUnexpectedError) {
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
        NoNotices notices;
        MainLogic logic(AppServices{files, dialogs, shell, messages, clock, page, notices, &playlist}, dir.path());
        logic.state().txtpath = dir.path();
        logic.state().File1.directory = dir.path();
        logic.refresh();
        logic.options().includeBitrate = true;
        logic.options().advanced.playlist = true;
        GenerationObserver observer;
        const GenerationResult result = logic.autoHtml(observer);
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

}  // namespace
}  // namespace mp3tohtml
