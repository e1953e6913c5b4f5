// Runs beside another user of the machine, both real users made for the test: what one leaves
// in a shared folder or beside the cache gives the other no hold on what the run writes or reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/cli_runner.h"
#include "support/mp3_fixtures.h"
#include "support/system_user.h"

namespace mp3tohtml {
namespace {

using testing::ChildSetup;
using testing::SystemUser;
using testing::TempDir;

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// What stands at the page's and the playlist's names before the run: whose, and with what mode.
struct StandingCase {
  const char* name;
  bool theirs;  // the other user's; else the running user's own
  mode_t mode;
  mode_t expected;  // of the new page and playlist, under the umask 022
};

void PrintTo(const StandingCase& c, std::ostream* out) { *out << c.name; }

class CliReplacedPageTest : public ::testing::TestWithParam<StandingCase> {};

TEST_P(CliReplacedPageTest, TakesTheOldModeOnlyFromAFileOfTheUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the two users are made with useradd";
  const StandingCase& c = GetParam();
  const SystemUser user("pg");
  const SystemUser other("pgo");
  const TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string shared = dir.mkdir("shared");
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // a folder the group, and here anyone, may write
  dir.write("shared/notes.txt", std::string_view("notes"));
  for (const char* name : {"index.html", "index.m3u"}) {
    const std::string path = dir.write(std::string("shared/") + name, std::string_view("planted"));
    const SystemUser& owner = c.theirs ? other : user;
    ASSERT_EQ(::chown(path.c_str(), owner.uid(), owner.gid()), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);  // after the chown, which clears set-id bits
  }
  const mode_t umask = ::umask(022);  // the child's
  const testing::ChildResult result = testing::runCliAs(user, {"--playlist", shared});
  ::umask(umask);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"index.html", "index.m3u"}) {
    const struct stat st = statOf(shared + "/" + name);
    EXPECT_EQ(st.st_uid, user.uid()) << name;
    EXPECT_EQ(st.st_gid, user.gid()) << name;
    EXPECT_EQ(st.st_mode & 07777, c.expected) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CliReplacedPageTest,
                         ::testing::Values(StandingCase{"TheirsWithEveryBit", true, 06777, 0644},
                                           StandingCase{"TheirsWritableByAll", true, 0666, 0644},
                                           StandingCase{"OwnWithEveryBit", false, 07777, 0664},
                                           StandingCase{"OwnForTheGroup", false, 0660, 0660},
                                           StandingCase{"OwnPrivate", false, 0600, 0600}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cache of the user's that others may read (made with touch under the umask 022) holds the tags
// of files only its user may read: it is made the user's alone before anything goes in.
TEST(CliOtherUsersTest, ACacheOthersMayReadIsMadeTheUsersAloneAndAnotherOwnersIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the two users are made with useradd";
  const SystemUser user("ca");
  const SystemUser other("cao");
  const TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string music = dir.mkdir("music");
  testing::encodeNoise(dir, "music/private.mp3", {"-b", "128"});
  testing::writeId3Tags(dir.file("music/private.mp3"), {"-2", "-t", "Only Mine"});
  const std::string home = dir.mkdir("home");
  const std::string cache = dir.write("home/facts.sqlite3", std::string_view());
  for (const std::string& path : {music, music + "/private.mp3", home, cache}) {
    ASSERT_EQ(::chown(path.c_str(), user.uid(), user.gid()), 0);
  }
  ASSERT_EQ(::chmod((music + "/private.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(cache.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0755), 0);

  const testing::ChildResult owner =
      testing::runCliAs(user, {"--style", "modern", "--no-skip-partial", "--cache", cache, music});
  ASSERT_EQ(owner.exitCode, 0) << owner.err;
  EXPECT_EQ(owner.err, "");
  EXPECT_EQ(statOf(cache).st_mode & 07777, 0600u);
  std::vector<std::string> grep = other.launcher();
  grep.insert(grep.end(), {"/bin/grep", "-c", "Only Mine", cache});
  ChildSetup plain;
  plain.environment = testing::baseEnvironment();
  const testing::ChildResult peek = testing::runChild(grep, plain);
  EXPECT_NE(peek.exitCode, 0) << "the other user read the cache: " << peek.out;

  // Root, too, leaves another user's cache as it is, in a directory of root's.
  const std::string moved = dir.mkdir("roots") + "/facts.sqlite3";
  std::filesystem::rename(cache, moved);
  ASSERT_EQ(::chmod(moved.c_str(), 0644), 0);
  const testing::ChildResult root = testing::runCli({"--style", "modern", "--cache", moved, music});
  EXPECT_EQ(root.exitCode, 0) << root.err;
  EXPECT_EQ(root.err, "mp3tohtml: cache not used: " + moved + ": owned by another user\n");
  EXPECT_EQ(statOf(moved).st_mode & 07777, 0644u);
  EXPECT_EQ(statOf(moved).st_uid, user.uid());
}

}  // namespace
}  // namespace mp3tohtml
