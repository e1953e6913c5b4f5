#include "platform/posix/synced_page_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/batched_page_file.h"
#include "platform/posix/posix_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/temp_dir.h"
#include "threads/workers.h"

namespace mp3tohtml {
namespace {

using testing::readFile;
using testing::TempDir;

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool sameTimes(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// One directory, opened as the tree opens it, and a batch of its own.
struct BatchBench {
  std::unique_ptr<PageFile> open(std::string_view name) {
    std::unique_ptr<PageFile> file = batch.newFile(*directory);
    EXPECT_TRUE(file->open(dir.path(), name));
    return file;
  }
  // Written whole, with the span `allowed` (offset, length) allowed to differ, and committed.
  std::unique_ptr<PageFile> write(std::string_view name, std::string_view bytes,
                                  std::optional<std::pair<std::uint64_t, std::size_t>> allowed = {}) {
    std::unique_ptr<PageFile> file = open(name);
    if (allowed) file->allowDifference(allowed->first, allowed->second);
    EXPECT_TRUE(file->write(bytes));
    EXPECT_TRUE(file->commit());
    return file;
  }

  TempDir dir;
  PosixFileSystem files;
  std::unique_ptr<Directory> directory = files.openDirectory(dir.path()).directory;
  WorkerPool pool{3};
  SyncedPageBatch batch{1024, &pool};
};

TEST(SyncedPageBatchTest, NothingIsInPlaceBeforeTheBatchCommits) {
  BatchBench b;
  b.dir.write("index.html", "old page");
  ::chmod(b.dir.file("index.html").c_str(), 0640);
  const std::unique_ptr<PageFile> list = b.write("index.m3u", "#EXTM3U\n");
  const std::unique_ptr<PageFile> page = b.write("index.html", "new page");
  EXPECT_FALSE(page->leftUnchanged());
  EXPECT_EQ(entries(b.dir.path()), std::set<std::string>{"index.html"});
  EXPECT_EQ(readFile(b.dir.file("index.html")), "old page");

  const std::vector<CommitGroup> groups{{list.get(), page.get()}};
  const std::vector<IoStatus> statuses = b.batch.commit(groups);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_TRUE(statuses[0]) << statuses[0].message;
  EXPECT_EQ(readFile(b.dir.file("index.html")), "new page");
  EXPECT_EQ(readFile(b.dir.file("index.m3u")), "#EXTM3U\n");
  EXPECT_EQ(statOf(b.dir.file("index.html")).st_mode & 07777, 0640u);
  EXPECT_EQ(entries(b.dir.path()), (std::set<std::string>{"index.html", "index.m3u"}));
}

TEST(SyncedPageBatchTest, ADirectoryReachedByItsPathOnlyIsWrittenToo) {
  TempDir dir;
  testing::ForwardingFileSystem files;
  const std::unique_ptr<Directory> directory = files.openDirectory(dir.path()).directory;
  WorkerPool pool{3};
  SyncedPageBatch batch(1024, &pool);
  const std::unique_ptr<PageFile> page = batch.newFile(*directory);
  ASSERT_TRUE(page->open(dir.path(), "index.html"));
  ASSERT_TRUE(page->write("page"));
  ASSERT_TRUE(page->commit());
  const std::vector<CommitGroup> groups{{page.get()}};
  EXPECT_TRUE(batch.commit(groups)[0]);
  EXPECT_EQ(readFile(dir.file("index.html")), "page");
}

// What stands at the name, what the new bytes are, and whether they count as the same page.
struct SameCase {
  const char* name;
  std::string old;
  std::string fresh;
  std::optional<std::pair<std::uint64_t, std::size_t>> allowed;
  bool unchanged;
};

void PrintTo(const SameCase& c, std::ostream* out) { *out << c.name; }

class UnchangedTest : public ::testing::TestWithParam<SameCase> {};

TEST_P(UnchangedTest, LeftAloneOnlyWhenTheSameButForTheAllowedSpan) {
  const SameCase& c = GetParam();
  BatchBench b;
  b.dir.write("index.html", c.old);
  const struct stat before = statOf(b.dir.file("index.html"));
  const std::unique_ptr<PageFile> page = b.write("index.html", c.fresh, c.allowed);
  EXPECT_EQ(page->leftUnchanged(), c.unchanged);
  if (!c.unchanged) {
    const std::vector<CommitGroup> groups{{page.get()}};
    EXPECT_TRUE(b.batch.commit(groups)[0]);
  }
  EXPECT_EQ(readFile(b.dir.file("index.html")), c.unchanged ? c.old : c.fresh);
  // Left alone means not touched at all: the same file, its times as they were.
  EXPECT_EQ(sameTimes(statOf(b.dir.file("index.html")), before), c.unchanged);
  EXPECT_EQ(entries(b.dir.path()), std::set<std::string>{"index.html"});
}

const std::string kBig(3 * BatchedPageFile::kHeldMost + 11, 'p');

// clang-format off
const SameCase kSame[] = {
    {"Identical", "<HTML>rows</HTML>", "<HTML>rows</HTML>", {}, true},
    {"OtherTimeOnly", "<P>12-01-2024 10:00:00</P>", "<P>05-10-2004 21:07:03</P>", {{3, 19}}, true},
    {"OtherByteBesideTheTime", "<P>12-01-2024 10:00:00</P>", "<Q>05-10-2004 21:07:03</P>", {{3, 19}}, false},
    {"OtherTimeNotAllowed", "<P>12-01-2024 10:00:00</P>", "<P>05-10-2004 21:07:03</P>", {}, false},
    {"OneByteMore", "<HTML>", "<HTML>!", {}, false},
    {"OneByteLess", "<HTML>!", "<HTML>", {}, false},
    {"Empty", "", "", {}, true},
    {"LargerThanHeldSame", kBig, kBig, {}, true},
    {"LargerThanHeldLastByteOther", kBig, kBig.substr(0, kBig.size() - 1) + "q", {}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pages, UnchangedTest, ::testing::ValuesIn(kSame),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncedPageBatchTest, ASymlinkWithTheSameBytesIsReplacedAllTheSame) {
  BatchBench b;
  b.dir.write("elsewhere.html", "page");
  ASSERT_EQ(::symlink("elsewhere.html", b.dir.file("index.html").c_str()), 0);
  const std::unique_ptr<PageFile> page = b.write("index.html", "page");
  EXPECT_FALSE(page->leftUnchanged());
  const std::vector<CommitGroup> groups{{page.get()}};
  EXPECT_TRUE(b.batch.commit(groups)[0]);
  EXPECT_TRUE(S_ISREG(statOf(b.dir.file("index.html")).st_mode));
  EXPECT_EQ(readFile(b.dir.file("elsewhere.html")), "page");
}

// A playlist that cannot go in place keeps its page from going in place: no page links to a
// playlist that is not there. Other groups go on.
TEST(SyncedPageBatchTest, AFailureInAGroupAbandonsTheRestOfItOnly) {
  BatchBench b;
  b.dir.mkdir("other");
  b.dir.write("index.html", "old page");
  const std::unique_ptr<PageFile> list = b.write("index.m3u", "#EXTM3U\n");
  const std::unique_ptr<PageFile> page = b.write("index.html", "new page");
  const std::unique_ptr<PageFile> beside = b.write("beside.html", "beside");
  b.dir.mkdir("index.m3u");  // a directory took the playlist's name since it was judged
  const std::vector<CommitGroup> groups{{list.get(), page.get()}, {beside.get()}};
  const std::vector<IoStatus> statuses = b.batch.commit(groups);
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0].message, b.dir.file("index.m3u") + ": Is a directory");
  EXPECT_TRUE(statuses[1]);
  EXPECT_EQ(readFile(b.dir.file("index.html")), "old page");
  EXPECT_EQ(readFile(b.dir.file("beside.html")), "beside");
  EXPECT_EQ(entries(b.dir.path()), (std::set<std::string>{"beside.html", "index.html", "index.m3u", "other"}));
}

// The hidden name an unnamed temporary gets for the moment between its link and its rename:
// one left by a run that was killed there goes at the next open; one whose run is still at
// work (its lock held) stays, and so does one another user made under that name.
TEST(SyncedPageBatchTest, ALeftoverLinkedNameIsRemovedUnlessItsRunHoldsItOrItIsAnotherUsers) {
  struct Case {
    bool held;
    bool othersFile;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    BatchBench b;
    const std::string leftover = b.dir.write(".index.html.mp3tohtml", "half of a run");
    const int fd = ::open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (c.held) {
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    }
    if (c.othersFile) {
      ASSERT_EQ(::fchown(fd, ::geteuid() + 1, static_cast<gid_t>(-1)), 0) << "needs the right to give files away";
    }
    const bool stays = c.held || c.othersFile;
    const std::unique_ptr<PageFile> page = b.write("index.html", "page");
    EXPECT_EQ(std::filesystem::exists(leftover), stays) << c.held << c.othersFile;
    const std::vector<CommitGroup> groups{{page.get()}};
    EXPECT_TRUE(b.batch.commit(groups)[0]);
    EXPECT_EQ(readFile(b.dir.file("index.html")), "page");
    if (stays) {
      EXPECT_EQ(readFile(leftover), "half of a run");
    }
    ::close(fd);
    EXPECT_EQ(entries(b.dir.path()).size(), stays ? 2u : 1u);
  }
}

// As a watch finds when a directory goes while its page is made: the reason is that it is gone,
// not a permission that was never missing.
TEST(SyncedPageBatchTest, APageOfADirectoryRemovedMeanwhileFailsAsMissing) {
  BatchBench b;
  ASSERT_EQ(::rmdir(b.dir.path().c_str()), 0);
  const std::unique_ptr<PageFile> page = b.batch.newFile(*b.directory);
  const IoStatus status = page->open(b.dir.path(), "index.html");
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, b.dir.file("index.html") + ": No such file or directory");
  ::mkdir(b.dir.path().c_str(), 0700);  // for the directory's own removal
}

TEST(SyncedPageBatchTest, AbandonedFilesLeaveNothing) {
  BatchBench b;
  b.dir.write("index.html", "old page");
  {
    const std::unique_ptr<PageFile> page = b.write("index.html", std::string(100000, 'x'));
    const std::unique_ptr<PageFile> fresh = b.write("new.html", "new");
  }  // committed, never put in place
  EXPECT_EQ(entries(b.dir.path()), std::set<std::string>{"index.html"});
  EXPECT_EQ(readFile(b.dir.file("index.html")), "old page");
}

// The temporaries take at most a quarter of the descriptors; a tight limit still leaves room for
// one page and its playlist on one thread.
TEST(SyncedPageBatchTest, RoomIsSharedOutOfTheDescriptors) {
  struct Case {
    std::size_t descriptors;
    unsigned threads;
    std::size_t files;
    std::size_t directories;
    unsigned threadsGiven;
  };
  for (const Case& c : {Case{20016, 8, 5000, 5000, 8}, Case{20016, 5000, 5000, 5000, 1250}, Case{24, 15, 2, 2, 1},
                        Case{6, 4, 2, 1, 1}}) {
    const PageBatch::Room room = SyncedPageBatch(c.descriptors).room(c.threads);
    EXPECT_EQ(room.files, c.files) << c.descriptors;
    EXPECT_EQ(room.directories, c.directories) << c.descriptors;
    EXPECT_EQ(room.threads, c.threadsGiven) << c.descriptors;
  }
}

// A batch of many directories is put in place on several threads: each group's status is its
// own, in order, and a group that fails keeps only its own page out.
TEST(SyncedPageBatchTest, ManyGroupsPutInPlaceTogetherEachKeepTheirOwnStatus) {
  constexpr int kGroups = 200;
  TempDir dir;
  PosixFileSystem files;
  WorkerPool pool{3};
  SyncedPageBatch batch{4096, &pool};
  std::vector<std::unique_ptr<Directory>> directories;
  std::vector<std::unique_ptr<PageFile>> written;
  std::vector<CommitGroup> groups;
  const auto failing = [](int i) { return i % 7 == 3; };
  for (int i = 0; i < kGroups; ++i) {
    const std::string path = dir.mkdir("d" + std::to_string(i));
    directories.push_back(files.openDirectory(path).directory);
    CommitGroup group;
    for (const char* name : {"index.m3u", "index.html"}) {
      written.push_back(batch.newFile(*directories.back()));
      ASSERT_TRUE(written.back()->open(path, name));
      ASSERT_TRUE(written.back()->write(std::string(name) + " of " + std::to_string(i)));
      ASSERT_TRUE(written.back()->commit());
      group.push_back(written.back().get());
    }
    groups.push_back(group);
  }
  for (int i = 0; i < kGroups; ++i) {
    if (failing(i)) std::filesystem::create_directory(dir.file("d" + std::to_string(i) + "/index.m3u"));
  }
  const std::vector<IoStatus> statuses = batch.commit(groups);
  ASSERT_EQ(statuses.size(), static_cast<std::size_t>(kGroups));
  for (int i = 0; i < kGroups; ++i) {
    const std::string path = dir.file("d" + std::to_string(i));
    if (failing(i)) {
      EXPECT_EQ(statuses[i].message, path + "/index.m3u: Is a directory");
      EXPECT_EQ(entries(path), std::set<std::string>{"index.m3u"});
    } else {
      EXPECT_TRUE(statuses[i]) << statuses[i].message;
      EXPECT_EQ(readFile(path + "/index.html"), "index.html of " + std::to_string(i));
      EXPECT_EQ(readFile(path + "/index.m3u"), "index.m3u of " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace mp3tohtml
