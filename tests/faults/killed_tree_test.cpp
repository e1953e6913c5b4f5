// A recursive run with playlists killed with SIGKILL when 5, 50 and 95 % of its pages and
// playlists are in place, under a descriptor limit that makes it put them in place in many small
// batches: every page and playlist is whole-old or whole-new, no page links a subpage or a
// playlist that is not there, and no temporary file is left; the next run completes the tree.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "faults/directory_fixture.h"
#include "faults/watched_run.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t kDescriptors = 48;  // batches of a few files each
constexpr std::size_t kTracks = 4;
constexpr int kAttempts = 5;
constexpr const char* kFixedClock = "SOURCE_DATE_EPOCH=1084223223";  // every run writes the same creation time

std::vector<std::string> treeRun(const std::string& top) {
  return {MP3TOHTML_CLI, "--recursive", "--playlist", "--bitrate", top};
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Files = std::map<std::string, std::string>;  // path below the top: bytes

struct KillPoint {
  const char* name;
  double fraction;  // of the run's files in place when the kill comes
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

class KilledTreeTest : public ::testing::TestWithParam<KillPoint> {
 protected:
  // Ten directories of ten, four songs each: written once. Then a song more in each, and a new
  // directory "fresh" in each of the first level: what the killed runs write.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    top_ = fs::canonical(dir_->path());
    std::vector<std::string> dirs{""};
    for (int a = 0; a < 10; ++a) {
      const std::string outer = "a" + std::to_string(a);
      dirs.push_back(outer);
      for (int b = 0; b < 10; ++b) dirs.push_back(outer + "/b" + std::to_string(b));
    }
    for (const std::string& d : dirs) {
      fs::create_directories(top_ + "/" + d);
      makeTracks(top_ + "/" + d, kTracks);
    }
    complete();
    old_ = pages();
    for (const std::string& d : dirs) writeBytes(top_ + "/" + d + "/extra.mp3", taggedMp3("Extra"));
    for (int a = 0; a < 10; ++a) {
      const std::string fresh = top_ + "/a" + std::to_string(a) + "/fresh";
      fs::create_directory(fresh);
      makeTracks(fresh, 2);
    }
    complete();
    new_ = pages();
    ASSERT_EQ(new_.size(), old_.size() + 20);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static void complete() {
    WatchedRun run(treeRun(top_), {kFixedClock}, std::nullopt, kDescriptors);
    const WatchedOutcome outcome = run.wait(std::chrono::seconds(120));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  }

  // Every page and playlist of the tree now.
  static Files pages() {
    Files found;
    for (const auto& entry : fs::recursive_directory_iterator(top_)) {
      const std::string name = entry.path().filename();
      if (name == "index.html" || name == "index.m3u") {
        found[fs::relative(entry.path(), top_).string()] = contentsOf(entry.path());
      }
    }
    return found;
  }

  // The old pages back, the fresh directories without any.
  static void restoreOld() {
    for (const auto& [path, bytes] : new_) {
      if (!old_.contains(path)) fs::remove(top_ + "/" + path);
    }
    for (const auto& [path, bytes] : old_) writeBytes(top_ + "/" + path, bytes);
  }

  static std::map<std::string, ino_t> inodes() {
    std::map<std::string, ino_t> found;
    for (const auto& [path, bytes] : new_) {
      struct stat st {};
      if (::lstat((top_ + "/" + path).c_str(), &st) == 0) found[path] = st.st_ino;
    }
    return found;
  }

  static std::unique_ptr<TempDir> dir_;
  static std::string top_;
  static Files old_;
  static Files new_;
};

std::unique_ptr<TempDir> KilledTreeTest::dir_;
std::string KilledTreeTest::top_;
Files KilledTreeTest::old_;
Files KilledTreeTest::new_;

TEST_P(KilledTreeTest, EveryFileWholeOldOrWholeNewAndEveryLinkLeadsSomewhere) {
  const auto target = static_cast<std::size_t>(static_cast<double>(new_.size()) * GetParam().fraction);

  // A run that ends first has the old pages put back before another starts.
  std::map<std::string, ino_t> before;
  const KilledRun killed = killWhenReached(
      kAttempts,
      [&] {
        restoreOld();
        before = inodes();
        return std::make_unique<WatchedRun>(treeRun(top_), std::vector<std::string>{kFixedClock}, std::nullopt,
                                            kDescriptors);
      },
      [&](const WatchedRun&) {
        std::size_t placed = 0;
        for (const auto& [path, inode] : inodes()) {
          const auto old = before.find(path);
          if (old == before.end() || old->second != inode) ++placed;
        }
        return placed >= std::max<std::size_t>(target, 1);
      });
  if (!killed.killed) {
    ASSERT_EQ(killed.outcome.exitCode, 0) << killed.outcome.err;
  }
  ASSERT_TRUE(killed.killed) << kAttempts << " runs ended first";
  ASSERT_EQ(killed.outcome.signal, SIGKILL);

  const Files now = pages();
  int whollyNew = 0;
  for (const auto& [path, bytes] : now) {
    const auto old = old_.find(path);
    const bool isOld = old != old_.end() && old->second == bytes;
    const bool isNew = new_.at(path) == bytes;
    EXPECT_TRUE(isOld || isNew) << path << " is neither the old nor the new one";
    if (isNew && !isOld) ++whollyNew;
  }
  EXPECT_GT(whollyNew, 0);
  EXPECT_LT(whollyNew, static_cast<int>(new_.size()));

  // Every subpage and playlist a page links is there.
  const std::regex address(R"re(HREF="(/[^"]*index\.(html|m3u))")re");
  for (const auto& [path, bytes] : now) {
    if (!path.ends_with(".html")) continue;
    for (auto m = std::sregex_iterator(bytes.begin(), bytes.end(), address); m != std::sregex_iterator(); ++m) {
      const std::string linked = (*m)[1];
      EXPECT_TRUE(fs::exists(top_ + linked)) << path << " links " << linked << ", which is not there";
    }
  }

  // Nothing but the tree's own files. The one moment a kill can leave more is between a complete
  // new file's link to its hidden name and its rename over the old one (no system call links a
  // file over another): files are put in place one at a time, so there is one such name at most,
  // and the next run removes it.
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(top_)) {
    const std::string name = entry.path().filename();
    const bool own = entry.is_directory() || name.ends_with(".mp3") || name == "index.html" || name == "index.m3u";
    if (own) continue;
    left.push_back(entry.path());
    EXPECT_TRUE(name == ".index.html.mp3tohtml" || name == ".index.m3u.mp3tohtml") << "left behind: " << entry.path();
  }
  EXPECT_LE(left.size(), 1u);

  complete();
  EXPECT_EQ(pages(), new_);
  for (const std::string& path : left) EXPECT_FALSE(fs::exists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(WhilePlacing, KilledTreeTest,
                         ::testing::Values(KillPoint{"Early", 0.05}, KillPoint{"Middle", 0.5}, KillPoint{"Late", 0.95}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml::testing
