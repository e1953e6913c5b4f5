/*
 * Checks a page writer that fills a page out of sight and gives it its name in one step at commit.
 * The tests open a directory and a page name, and most then write and either commit or give up, by
 * abandon or by the destructor. They compare the directory's names, the bytes and the modes before
 * and after, so a leftover temporary file or an early change to the old page fails them. The
 * default way of holding the unfinished page comes first, the named hidden file last. The umask is
 * shared by the whole process, so tests that depend on it set it for their own scope.
 */
#include "platform/posix/atomic_page_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::readFile;
using testing::TempDir;

// Hidden names are listed too, only "." and ".." are left out, so a temporary file left behind
// shows up. The set sorts the names, which makes comparisons independent of the order the
// directory gives them in.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Uses lstat, so a symlink reports itself and not the file it points to; the symlink test relies
// on that. If the call fails, the zeroed struct makes the result 0.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode;
}

// Sets the process's umask for one scope and puts the old one back even when an ASSERT leaves the
// test early.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicPageFileTest, NewPageAppearsOnlyAtCommitWithTheUmasksMode) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    UmaskScope scope(mask);
    TempDir dir;
    AtomicPageFile page;
    ASSERT_TRUE(page.open(dir.path(), "index.html"));
    ASSERT_TRUE(page.write("<HTML>\r\n"));
    EXPECT_TRUE(entries(dir.path()).empty());  // nothing under any name while it is written
    ASSERT_TRUE(page.commit());
    EXPECT_EQ(readFile(dir.file("index.html")), "<HTML>\r\n");
    // For the three masks this is 0666 & ~022 = 0644, 0666 & ~077 = 0600 and 0666 & ~002 = 0664.
    EXPECT_EQ(modeOf(dir.file("index.html")) & 07777, 0666 & ~mask);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"index.html"});
  }
}

TEST(AtomicPageFileTest, ReplacedPageKeepsItsMode) {
  TempDir dir;
  dir.write("index.html", std::string_view("old"));
  ::chmod(dir.file("index.html").c_str(), 0640);
  AtomicPageFile page;
  ASSERT_TRUE(page.open(dir.path(), "index.html"));
  ASSERT_TRUE(page.write("new"));
  EXPECT_EQ(readFile(dir.file("index.html")), "old");
  ASSERT_TRUE(page.commit());
  EXPECT_EQ(readFile(dir.file("index.html")), "new");
  // Under a umask of 022 a new page would get 0644, so 0640 shows that the mode came from the page
  // replaced.
  EXPECT_EQ(modeOf(dir.file("index.html")) & 07777, 0640u);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"index.html"});
}

TEST(AtomicPageFileTest, SymlinkIsReplacedAndWhatItNamesIsLeftAlone) {
  TempDir dir;
  const std::string other = dir.mkdir("other");
  const std::string pages = dir.mkdir("pages");
  const std::string target = other + "/target.html";
  dir.write("other/target.html", std::string_view("precious"));
  // The target lies in another directory, so writing through the link and replacing the link give
  // different results.
  ASSERT_EQ(::symlink(target.c_str(), (pages + "/index.html").c_str()), 0);

  AtomicPageFile page;
  ASSERT_TRUE(page.open(pages, "index.html"));
  ASSERT_TRUE(page.write("page"));
  ASSERT_TRUE(page.commit());
  // A link still in place would fail here, since modeOf does not follow it.
  EXPECT_TRUE(S_ISREG(modeOf(pages + "/index.html")));
  EXPECT_EQ(readFile(pages + "/index.html"), "page");
  EXPECT_EQ(readFile(target), "precious");
}

struct RefusedCase {
  const char* name;
  std::string_view pageName;
  std::string_view message;  // after "DIR/"
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class AtomicPageFileRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(AtomicPageFileRefusalTest, RefusesAndLeavesTheDirectoryAsItWas) {
  TempDir dir;
  dir.mkdir("sub");
  // The directory that the TargetIsADirectory case runs into; "sub" exists as well, so the Slash
  // case is refused for its slash and not for a missing parent.
  dir.mkdir("index.html");
  const std::set<std::string> before = entries(dir.path());
  AtomicPageFile page;
  const IoStatus status = page.open(dir.path(), GetParam().pageName);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, dir.path() + "/" + std::string(GetParam().message));
  // After a refused open the same object must turn down both write and commit, and neither may
  // create anything.
  EXPECT_FALSE(page.write("x"));
  EXPECT_FALSE(page.commit());
  EXPECT_EQ(entries(dir.path()), before);
}

// An empty page name still yields the joined path in the message: "DIR/" followed by ": Invalid
// argument".
INSTANTIATE_TEST_SUITE_P(
    Names, AtomicPageFileRefusalTest,
    ::testing::Values(RefusedCase{"TargetIsADirectory", "index.html", "index.html: Is a directory"},
                      RefusedCase{"Slash", "sub/page.html", "sub/page.html: Invalid argument"},
                      RefusedCase{"Dot", ".", ".: Is a directory"}, RefusedCase{"DotDot", "..", "..: Is a directory"},
                      RefusedCase{"Empty", "", ": Invalid argument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicPageFileTest, MissingDirectoryNamesTheDirectory) {
  TempDir dir;
  AtomicPageFile page;
  const IoStatus status = page.open(dir.file("gone"), "index.html");
  EXPECT_FALSE(status.ok);
  // The message stops at the directory and leaves out the page name, because the directory is what
  // is missing.
  EXPECT_EQ(status.message, dir.file("gone") + ": No such file or directory");
}

TEST(AtomicPageFileTest, AbandonLeavesTheOldPageAndNoTemporaryFile) {
  TempDir dir;
  dir.write("index.html", std::string_view("old page"));
  // Has the shape of a hidden temporary name, six characters after the last dot, so a clean-up
  // that went by pattern would delete it.
  dir.write(".index.html.keepme", std::string_view("someone else's"));
  const std::set<std::string> before = entries(dir.path());
  {
    AtomicPageFile page;
    ASSERT_TRUE(page.open(dir.path(), "index.html"));
    ASSERT_TRUE(page.write(std::string(100000, 'x')));
    page.abandon();
  }
  {
    AtomicPageFile page;  // given up by its destructor
    ASSERT_TRUE(page.open(dir.path(), "index.html"));
    ASSERT_TRUE(page.write("half"));
  }
  EXPECT_EQ(readFile(dir.file("index.html")), "old page");
  EXPECT_EQ(readFile(dir.file(".index.html.keepme")), "someone else's");
  EXPECT_EQ(entries(dir.path()), before);
}

TEST(AtomicPageFileTest, LongNameStillGetsATemporaryName) {
  TempDir dir;
  // A dot, the name, a dot and six characters would make 258 bytes, over the 255 that common Linux
  // file systems allow, while the page's own 250 fit. The temporary name therefore cannot hold the
  // whole page name.
  const std::string name(250, 'n');
  AtomicPageFile page;
  ASSERT_TRUE(page.open(dir.path(), name));
  ASSERT_TRUE(page.write("x"));
  ASSERT_TRUE(page.commit());
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{name});
}

TEST(AtomicPageFileTest, OneObjectWritesPageAfterPage) {
  TempDir dir;
  AtomicPageFile page;
  // The second round also replaces the page that the first one committed.
  for (const char* text : {"first", "second"}) {
    ASSERT_TRUE(page.open(dir.path(), "index.html"));
    ASSERT_TRUE(page.write(text));
    ASSERT_TRUE(page.commit());
    EXPECT_EQ(readFile(dir.file("index.html")), text);
  }
}

// Where O_TMPFILE is missing, a hidden named file takes its place, with the same guarantees.
TEST(AtomicPageFileNamedTest, WritesBesideTheTargetUnderAHiddenNameAndRenames) {
  // This mask would cut the old page's 0604 down to 0600, so keeping 0604 needs the mode set apart
  // from the umask. The new page below gets 0666 & ~027 = 0640.
  UmaskScope scope(027);
  TempDir dir;
  dir.write("index.html", std::string_view("old"));
  ::chmod(dir.file("index.html").c_str(), 0604);
  AtomicPageFile page(AtomicPageFile::Temporary::namedOnly);
  ASSERT_TRUE(page.open(dir.path(), "index.html"));
  ASSERT_TRUE(page.write("new"));
  const std::set<std::string> during = entries(dir.path());
  ASSERT_EQ(during.size(), 2u);
  // The hidden name is the first of the two, because "." sorts before "i".
  const std::string hidden = *during.begin();
  EXPECT_EQ(hidden.rfind(".index.html.", 0), 0u);
  EXPECT_EQ(hidden.size(), std::string(".index.html.").size() + 6);
  ASSERT_TRUE(page.commit());
  EXPECT_EQ(readFile(dir.file("index.html")), "new");
  EXPECT_EQ(modeOf(dir.file("index.html")) & 07777, 0604u);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"index.html"});

  AtomicPageFile fresh(AtomicPageFile::Temporary::namedOnly);
  ASSERT_TRUE(fresh.open(dir.path(), "new.html"));
  // Committed without a write: an empty page is still put in place.
  ASSERT_TRUE(fresh.commit());
  EXPECT_EQ(modeOf(dir.file("new.html")) & 07777, 0640u);
}

TEST(AtomicPageFileNamedTest, AbandonRemovesOnlyItsOwnFile) {
  TempDir dir;
  dir.write("index.html", std::string_view("old page"));
  // Another file that matches the hidden name's pattern, six characters included; abandon has to
  // leave it.
  dir.write(".index.html.AAAAAA", std::string_view("not ours"));
  AtomicPageFile page(AtomicPageFile::Temporary::namedOnly);
  ASSERT_TRUE(page.open(dir.path(), "index.html"));
  ASSERT_TRUE(page.write("half"));
  page.abandon();
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{".index.html.AAAAAA", "index.html"}));
  EXPECT_EQ(readFile(dir.file("index.html")), "old page");
}

}  // namespace
}  // namespace mp3tohtml
