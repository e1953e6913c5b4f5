// A recursive run writes inside the starting tree only: a subdirectory that becomes a symlink
// after it was listed is never written through.

#include "generator/run/generate_index_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/auto_html.h"
#include "metadata/mp3_header.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/synced_page_batch.h"
#include "support/forwarding_file_system.h"
#include "support/generator_fakes.h"
#include "support/temp_dir.h"
#include "threads/workers.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

// The real files; once `swapped` has been listed, it is moved aside and a symlink to `target`
// takes its place, as another program might do while the run goes on.
class SwappingFiles final : public testing::ForwardingFileSystem {
 public:
  ListResult listFiles(std::string_view directory) override {
    ListResult listed = ForwardingFileSystem::listFiles(directory);
    if (directory == swapped && !done_) {
      done_ = true;
      std::filesystem::rename(swapped, swapped + ".moved");
      std::filesystem::create_directory_symlink(target, swapped);
    }
    return listed;
  }

  std::string swapped;
  std::string target;

 private:
  bool done_ = false;
};

struct SwapCase {
  const char* tree;     // directories made below the start
  const char* swapped;  // the one that turns into a symlink once listed
};

constexpr SwapCase kSwaps[] = {
    {"a", "a"},        // a page's own directory
    {"a/b", "a/b"},    // one level further down
    {"a/b/c", "a/b"},  // a directory on the way to a page below it
};

class TreeConfinementTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(TreeConfinementTest, NothingIsWrittenThroughASymlinkThatReplacedASubdirectory) {
  TempDir top;
  TempDir outside;
  top.mkdir(GetParam().tree);
  outside.mkdir("b/c");
  SwappingFiles files;
  files.swapped = top.file(GetParam().swapped);
  files.target = outside.path();

  AppState state;
  state.directory = top.path();
  state.texts = PageTexts{"", "", ""};
  PageOptions options;
  options.advanced.recursive = true;
  options.advanced.playlist = true;
  HeaderReadings header;
  AtomicPageFile page;
  AtomicPageFile playlist;
  testing::FixedClock clock{DateTime{2004, 5, 10, 21, 7, 3}};
  testing::RecordingShell shell;
  testing::RecordingMessages messages;
  testing::RecordingProgress progress{&state};
  WorkerPool pool{3};
  SyncedPageBatch batch{descriptorLimit(), &pool};
  RunServices run{files, clock};
  run.batch = &batch;
  const AutoHtmlServices services{run, PageFiles{page, &playlist}, shell, messages};
  const GenerationResult result = runAutoHtml(state, options, header, services, progress);

  ASSERT_TRUE(result.written);
  EXPECT_TRUE(result.subdirectoryFailed);
  for (const char* page : {"index.html", "index.m3u", "b/index.html", "b/index.m3u", "b/c/index.html"}) {
    EXPECT_FALSE(std::filesystem::exists(outside.file(page))) << page;
  }
  EXPECT_TRUE(std::filesystem::exists(top.file("index.html")));
}

// The starting directory is the user's choice, and may itself be reached through a symlink.
TEST(TreeConfinementTest, AStartingDirectoryBehindASymlinkGetsEveryPage) {
  TempDir dir;
  dir.mkdir("real/a/b");
  std::filesystem::create_directory_symlink(dir.file("real"), dir.file("link"));
  PosixFileSystem files;
  AppState state;
  state.directory = dir.file("link/");
  PageOptions options;
  options.advanced.recursive = true;
  HeaderReadings header;
  AtomicPageFile page;
  testing::FixedClock clock{DateTime{2004, 5, 10, 21, 7, 3}};
  testing::RecordingShell shell;
  testing::RecordingMessages messages;
  testing::RecordingProgress progress{&state};
  WorkerPool pool{3};
  SyncedPageBatch batch{descriptorLimit(), &pool};
  RunServices run{files, clock};
  run.batch = &batch;
  const AutoHtmlServices services{run, PageFiles{page}, shell, messages};
  const GenerationResult result = runAutoHtml(state, options, header, services, progress);
  ASSERT_TRUE(result.written);
  EXPECT_FALSE(result.subdirectoryFailed);
  for (const char* written : {"real/index.html", "real/a/index.html", "real/a/b/index.html"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.file(written))) << written;
  }
  // The confinement ends with the run: a later page elsewhere is written as before.
  ASSERT_TRUE(page.open(dir.file("real/a"), "later.html"));
  ASSERT_TRUE(page.commit());
}

INSTANTIATE_TEST_SUITE_P(Swaps, TreeConfinementTest, ::testing::ValuesIn(kSwaps),
                         [](const ::testing::TestParamInfo<SwapCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace mp3tohtml
