// A recursive run while a subdirectory and a symlink to a directory outside the tree trade places
// again and again (renameat2 with RENAME_EXCHANGE), as another program might make them do: the
// subdirectory is listed and read through one directory held open, so no page ever lists the
// outside directory's names or sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/auto_html.h"
#include "generator/facts/threaded_facts_source.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "support/generator_fakes.h"
#include "support/page_batches.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

TEST(SubdirectorySwapRaceTest, NoPageListsTheDirectoryASymlinkLeadsTo) {
  TempDir top;
  TempDir outside;
  top.mkdir("sub");
  top.write("sub/inside.mp3", std::string(1234, 'i'));
  outside.write("outside secret.mp3", std::string(7777, 'o'));
  // Hidden, so neither its name nor what it leads to is ever listed as itself.
  ASSERT_EQ(::symlink(outside.path().c_str(), top.file(".decoy").c_str()), 0);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      ::renameat2(AT_FDCWD, top.file("sub").c_str(), AT_FDCWD, top.file(".decoy").c_str(), RENAME_EXCHANGE);
    }
  });

  PosixFileSystem files;
  const std::string subPath = top.file("sub");
  int subPages = 0;
  int subMissed = 0;  // seen as the symlink: not listed as a subdirectory, or refused when opened
  for (int run = 0; run < 2000; ++run) {
    AppState state;
    state.directory = top.path();
    state.listing.entries = listFilesIn(files, top.path()).names;
    state.texts = PageTexts{"", "", ""};
    PageOptions options;
    options.advanced.recursive = true;
    HeaderReadings header;
    MemoryPageFile page;
    MemoryPageBatch pages;
    FixedClock clock{DateTime{2004, 5, 10, 21, 7, 3}};
    RecordingShell shell;
    RecordingMessages messages;
    RecordingProgress progress;
    RunServices runServices{files, clock, threadedFactsSourceFactory({.threads = 4})};
    runServices.batch = &pages;
    const AutoHtmlServices services{runServices, PageFiles{page}, shell, messages};
    const GenerationResult result = runAutoHtml(state, options, header, services, progress);
    ASSERT_TRUE(result.written) << result.error;
    for (const auto& [directory, page] : pages.committed) {
      ASSERT_EQ(page.find("outside"), std::string::npos) << "run " << run << ", page of " << directory;
      ASSERT_EQ(page.find("7,777"), std::string::npos) << "run " << run << ", page of " << directory;
      if (directory == subPath) {
        ++subPages;
        ASSERT_NE(page.find("inside.mp3"), std::string::npos) << "run " << run;
      }
    }
    if (pages.committed.size() == 1) ++subMissed;
  }
  stop = true;
  swapper.join();
  // The subdirectory was met both as itself and as the symlink, so the race ran.
  EXPECT_GT(subPages, 0);
  EXPECT_GT(subMissed, 0);
}

}  // namespace
}  // namespace mp3tohtml::testing
