// A run killed with SIGKILL while it writes the page of a large directory: the earlier page stays
// byte-identical, and the unnamed temporary file leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "faults/directory_fixture.h"
#include "faults/watched_run.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

constexpr std::string_view kOldPage = "<HTML><BODY>the page of an earlier run</BODY></HTML>\r\n";
constexpr std::size_t kFiles = 50'000;
constexpr int kAttempts = 5;

std::vector<std::string> allOptionsRun(const std::string& dir, const std::string& output) {
  return {MP3TOHTML_CLI,  "--id3-popup",         "--bitrate", "--fade-in", "--marquee", "--creation-time",
          "--mark-links", "--marked-extensions", "html,mp3",  "--output",  output,      dir};
}

struct KillPoint {
  const char* name;
  double fraction;  // of the complete page's size, written when the kill comes
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

class KilledRunTest : public ::testing::TestWithParam<KillPoint> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    path_ = std::filesystem::canonical(dir_->path());
    makeTracks(path_, kFiles);
    writeBytes(path_ + "/index.html", kOldPage);
    // One complete run under another name gives the size the kill points are taken from.
    WatchedRun complete(allOptionsRun(path_, "complete.html"));
    const WatchedOutcome outcome = complete.wait(std::chrono::seconds(120));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    pageSize_ = std::filesystem::file_size(path_ + "/complete.html");
    std::filesystem::remove(path_ + "/complete.html");  // this suite's own file
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static std::unique_ptr<TempDir> dir_;
  static std::string path_;
  static std::uintmax_t pageSize_;
};

std::unique_ptr<TempDir> KilledRunTest::dir_;
std::string KilledRunTest::path_;
std::uintmax_t KilledRunTest::pageSize_ = 0;

TEST_P(KilledRunTest, OldPageStaysAndNothingIsLeft) {
  ASSERT_GT(pageSize_, 1'000'000u);
  const std::set<std::string> before = entriesOf(path_);
  const auto killAt = static_cast<std::uint64_t>(static_cast<double>(pageSize_) * GetParam().fraction);

  // A run that ends first has its page put back before another starts.
  const KilledRun killed = killWhenReached(
      kAttempts,
      [&] {
        writeBytes(path_ + "/index.html", kOldPage);
        return std::make_unique<WatchedRun>(allOptionsRun(path_, "index.html"));
      },
      [&](const WatchedRun& run) {
        const auto offset = run.pageOffset(path_);
        return offset && *offset >= killAt;
      });
  if (!killed.killed) {
    ASSERT_EQ(killed.outcome.exitCode, 0) << killed.outcome.err;
  }
  ASSERT_TRUE(killed.killed) << kAttempts << " runs ended before " << killAt << " bytes were written";
  ASSERT_EQ(killed.outcome.signal, SIGKILL);

  EXPECT_EQ(readFile(path_ + "/index.html"), kOldPage);
  const std::set<std::string> after = entriesOf(path_);
  std::vector<std::string> left;
  for (const std::string& name : after) {
    if (!before.contains(name)) left.push_back(name);
  }
  // Killed while writing, before the page had any name: not even a hidden temporary is there.
  EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left.front());
  for (const std::string& name : left) std::filesystem::remove(path_ + "/" + name);  // only this run's own
}

INSTANTIATE_TEST_SUITE_P(WhileWriting, KilledRunTest,
                         ::testing::Values(KillPoint{"EarlyRows", 0.05}, KillPoint{"MiddleRows", 0.5},
                                           KillPoint{"LastRows", 0.95}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml::testing
