// The disk fills up while the rows are written (RLIMIT_FSIZE in the child, SIGXFSZ ignored, so
// the write fails with EFBIG): the run fails with its message, the earlier page stays
// byte-identical and the directory holds exactly what it held before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "faults/directory_fixture.h"
#include "faults/watched_run.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

constexpr std::string_view kOldPage = "<HTML><BODY>the page of an earlier run</BODY></HTML>\r\n";
constexpr std::size_t kFiles = 3'000;

std::vector<std::string> run(const std::string& dir, const std::string& output) {
  return {MP3TOHTML_CLI, "--id3-popup", "--bitrate", "--marquee", "--output", output, dir};
}

std::string rowStart(std::size_t number) { return "\r\n<TR><TD ALIGN=LEFT>" + std::to_string(number) + "</TD>"; }

struct FullAt {
  const char* name;
  std::size_t row;  // the limit falls inside this row; 0: inside the closing lines
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FullAt& point, std::ostream* out) { *out << point.name; }

class DiskFullTest : public ::testing::TestWithParam<FullAt> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    makeTracks(dir_->path(), kFiles);
    writeBytes(dir_->file("index.html"), kOldPage);
    WatchedRun complete(run(dir_->path(), "complete.html"));
    const WatchedOutcome outcome = complete.wait(std::chrono::seconds(60));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    page_ = readFile(dir_->file("complete.html"));
    std::filesystem::remove(dir_->file("complete.html"));  // this suite's own file
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static std::unique_ptr<TempDir> dir_;
  static std::string page_;
};

std::unique_ptr<TempDir> DiskFullTest::dir_;
std::string DiskFullTest::page_;

TEST_P(DiskFullTest, FailsAndLeavesTheDirectoryAsItWas) {
  std::size_t limit = page_.size() - 1;  // all but the last byte of the closing line
  if (GetParam().row != 0) {
    const std::size_t at = page_.find(rowStart(GetParam().row));
    ASSERT_NE(at, std::string::npos);
    limit = at + 20;
  }
  const std::set<std::string> before = entriesOf(dir_->path());

  WatchedRun full(run(dir_->path(), "index.html"), {}, limit);
  const WatchedOutcome outcome = full.wait(std::chrono::seconds(60));

  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Unexpected Error: " + dir_->file("index.html") + ": File too large\n");
  EXPECT_EQ(readFile(dir_->file("index.html")), kOldPage);
  EXPECT_EQ(entriesOf(dir_->path()), before);
}

INSTANTIATE_TEST_SUITE_P(WhileWriting, DiskFullTest,
                         ::testing::Values(FullAt{"FirstRow", 1}, FullAt{"MiddleRow", kFiles / 2},
                                           FullAt{"LastRow", kFiles}, FullAt{"ClosingLines", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml::testing
