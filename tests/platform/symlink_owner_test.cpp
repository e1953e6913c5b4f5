// A symlinked file is followed only to a file of the link's own owner, as a web server's "follow
// symlinks if the owner matches" does: a user's own links into another disk still work, and a link
// planted to somebody else's file publishes nothing of it, on the page, in the window's list or in
// the details panel. Two owners are needed, so these run as root.
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "app/startup.h"
#include "generator/run/generate_index_page.h"
#include "support/generator_fakes.h"
#include "support/page_fixture.h"
#include "support/path_readers.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;

#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: links and files of two owners are made with chown and lchown"

struct LinkCase {
  const char* name;
  uid_t linkOwner;
  uid_t fileOwner;
  std::size_t size;  // of the file linked to, told apart on the page by it
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

constexpr LinkCase kLinks[] = {
    {"own.mp3", kRoot, kRoot, 1111, true},
    {"nobodys own.mp3", kNobody, kNobody, 2222, true},
    {"theirs.mp3", kRoot, kNobody, 3333, false},   // a link to another user's file
    {"planted.mp3", kNobody, kRoot, 4444, false},  // another user's link to a file of root's, such as /etc/shadow
};

std::string titleOf(const LinkCase& c) { return std::string("Title of ") + c.name; }

// Every case's file in `elsewhere` (a directory of root's only, as a private one would be), its
// link in `dir`.
void makeLinks(const TempDir& dir, const TempDir& elsewhere) {
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0700), 0);
  for (const LinkCase& c : kLinks) {
    const std::string title = titleOf(c);
    const testing::TagText tag{title, "Artist", "Album", "2001", ""};
    const std::string target = elsewhere.write(c.name, testing::mp3Bytes(testing::kHeader128, c.size, &tag));
    ASSERT_EQ(::chown(target.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(target.c_str(), dir.file(c.name).c_str()), 0);
    ASSERT_EQ(::lchown(dir.file(c.name).c_str(), c.linkOwner, c.linkOwner), 0);
  }
}

class SymlinkOwnerTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymlinkOwnerTest, ALinkIsFollowedOnlyToAFileOfItsOwner) {
  SKIP_UNLESS_ROOT();
  const LinkCase& c = GetParam();
  TempDir dir;
  TempDir elsewhere;
  makeLinks(dir, elsewhere);
  PosixFileSystem files;

  // The window's list.
  FileList list;
  list.directory = dir.path();
  rereadFileList(list, files);
  bool listed = false;
  for (std::size_t i = 0; i < list.entries.size(); ++i) listed = listed || list.entries[i] == c.name;
  EXPECT_EQ(listed, c.followed);

  // What the page reads, and what the details panel reads by path.
  const DirectoryOpening opened = files.openDirectory(dir.path());
  ASSERT_NE(opened.directory, nullptr);
  const FileFacts facts = opened.directory->readFacts(c.name, FactsWanted{true, true});
  std::array<std::uint8_t, 4> head{};
  if (c.followed) {
    EXPECT_EQ(facts.length, c.size);
    EXPECT_TRUE(facts.opened);
    EXPECT_EQ(testing::fileLengthAt(files, dir.file(c.name)), c.size);
    EXPECT_EQ(testing::readAtPath(files, dir.file(c.name), 0, head), 4U);
  } else {
    EXPECT_EQ(facts.length, std::nullopt);
    EXPECT_FALSE(facts.opened);
    EXPECT_EQ(facts.tailCount, 0U);
    EXPECT_EQ(testing::fileLengthAt(files, dir.file(c.name)), std::nullopt);
    EXPECT_EQ(testing::readAtPath(files, dir.file(c.name), 0, head), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, SymlinkOwnerTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// The whole page: rows, sizes and pop-up titles of the followed links only. All four names are
// the page's entries, as a window's list made before the links changed may hold them: the page
// keeps to the rule itself.
TEST(SymlinkOwnerPageTest, ThePageShowsNothingOfAFileALinkMayNotFollow) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  TempDir elsewhere;
  makeLinks(dir, elsewhere);
  PosixFileSystem files;
  AppState state;
  state.directory = dir.path();
  for (const LinkCase& c : kLinks) state.listing.entries.add(c.name);
  state.listing.entries.sortListOrder();
  PageOptions options;
  options.id3Popup = true;
  options.bitrate = true;
  const std::optional<std::string> page = testing::pageInMemory(state, options, files);
  ASSERT_TRUE(page.has_value());
  for (const LinkCase& c : kLinks) {
    SCOPED_TRACE(c.name);
    const std::string size = std::to_string(c.size / 1000) + "," + std::to_string(c.size % 1000);
    EXPECT_EQ(page->find(titleOf(c)) != std::string::npos, c.followed);
    EXPECT_EQ(page->find(size) != std::string::npos, c.followed);
  }
}

// Between the measuring and the open, a regular file of root's and a link of root's to another
// user's file, of the same size, trade places again and again: the bytes read are always of the
// file measured, or the entry gets no row, never the other file's tag.
TEST(SymlinkRaceTest, TheFileReadIsTheFileMeasured) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  TempDir elsewhere;
  const testing::TagText mine{"Mine", "", "", "", ""};
  const testing::TagText secret{"Secret", "", "", "", ""};
  dir.write("song.mp3", testing::mp3Bytes(testing::kHeader128, 1000, &mine));
  const std::string target = elsewhere.write("secret.mp3", testing::mp3Bytes(testing::kHeader128, 1000, &secret));
  ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::symlink(target.c_str(), dir.file(".swap").c_str()), 0);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      ::renameat2(AT_FDCWD, dir.file("song.mp3").c_str(), AT_FDCWD, dir.file(".swap").c_str(), RENAME_EXCHANGE);
    }
  });
  PosixFileSystem files;
  const DirectoryOpening opened = files.openDirectory(dir.path());
  int rows = 0;
  int noRows = 0;
  int mixed = 0;
  for (int i = 0; i < 20'000; ++i) {
    const FileFacts facts = opened.directory->readFacts("song.mp3", FactsWanted{true, true});
    if (!facts.length) {
      ++noRows;
      continue;
    }
    ++rows;
    const std::string tail(reinterpret_cast<const char*>(facts.tail.data()), facts.tailCount);
    if (tail.find("Secret") != std::string::npos) ++mixed;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(mixed, 0) << "rows that showed the other file's tag";
  // Both states were met, so the race ran.
  EXPECT_GT(rows, 0);
  EXPECT_GT(noRows, 0);
}

}  // namespace
}  // namespace mp3tohtml
