/*
 * Exercises PosixFileSystem against real files, links, FIFOs, sockets and devices in a temporary
 * directory. The helpers at the top build those entries and turn results into strings that can be
 * compared. The tests then go from listing through lengths and reads at an offset to readFacts,
 * which gives a file's length, first bytes and last 128 bytes in one call. Entries that could
 * block a reader are read through withoutBlocking, so that a hang becomes a failure. Permissions
 * are tested in a forked child, and the last test shares one PosixFileSystem among threads.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "listing/name_list.h"
#include "support/path_readers.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using namespace std::string_literals;
using testing::TempDir;

// The names are copied into strings, so the result may outlive the list, as it must where a test
// passes the names of a temporary ListResult.
std::vector<std::string> namesOf(const NameList& list) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list[i]);
  return names;
}

// Bytes 0, 1, 2, ... so every position of a file is recognisable.
std::string countingBytes(std::size_t n) {
  std::string bytes(n, '\0');
  // The values run from 0 to 250 and then start over. Because the period is 251 and not 256, a
  // read that is off by 256 bytes shows: byte 256 is 5, not 0.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string textOf(const std::uint8_t* bytes, std::size_t count) {
  // The count is passed on because the bytes may hold zeros, which would otherwise end the text;
  // countingBytes even begins with one.
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

// A failed ASSERT leaves only this helper, not the test that called it; the same goes for
// makeSocket and makeSymlink.
void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }

void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, not just fit: copy writes no terminator, so the last
  // zero of the cleared address has to remain after it.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // Binding is what creates the entry in the directory. The entry stays after the descriptor is
  // closed, so no listener is needed.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

// The target is stored as given. A relative one is resolved from the link's own directory, so "b"
// in a link inside dir means dir's b.
void makeSymlink(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

// A file of `length` bytes that takes no room: only its last 128 bytes are written.
std::string makeSparse(const TempDir& dir, const std::string& name, std::uint64_t length, const std::string& tail) {
  const std::string path = dir.file(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // EXPECT is used here because ASSERT can only be used in functions that return nothing.
  EXPECT_GE(fd, 0);
  // Growing the file this way leaves a hole that reads as zeros, so a length of 5 GiB needs almost
  // no disk space.
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
  // The tail ends exactly at the file's end. It must not be longer than the file, or the unsigned
  // subtraction would wrap around.
  EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(length - tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
  return path;
}

// Runs call; if it hangs on the FIFO, fails and opens the FIFO's other end to set it free.
template <typename Call>
auto withoutBlocking(const std::string& fifo, Call call) {
  // The launch policy is needed: with the default one the call might be deferred until get, and
  // wait_for would then never report a timeout.
  auto result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
    ADD_FAILURE() << "blocked on the FIFO " << fifo;
    // Opening the FIFO for writing releases a reader that is stuck in open, and closing it again
    // gives that reader the end of the file. O_NONBLOCK makes this open fail at once when no
    // reader is there, so the rescue itself cannot hang.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  // This waits for the call to end, which is why a stuck one has to be released first.
  return result.get();
}

// --- paths -----------------------------------------------------------------------------------

TEST(JoinPathTest, ADoubledSlashNamesTheSameFile) {
  TempDir dir;
  dir.write("a.mp3", "ABCDE");
  PosixFileSystem files;
  const std::string doubled = dir.path() + "//a.mp3";
  EXPECT_EQ(testing::fileLengthAt(files, doubled), 5U);
  std::array<std::uint8_t, 4> head{};
  // Four bytes from offset 1 of "ABCDE" are "BCDE", so both the offset and the count are seen to
  // work through the doubled slash.
  EXPECT_EQ(testing::readAtPath(files, doubled, 1, head), 4U);
  EXPECT_EQ(textOf(head.data(), 4), "BCDE");
  EXPECT_EQ(namesOf(listFilesIn(files, dir.path() + "/").names), (std::vector<std::string>{"a.mp3"}));
  const FileFacts facts =
      files.openDirectory(dir.path() + "/").directory->readFacts("a.mp3", FactsWanted{.head = true, .tail = false});
  EXPECT_TRUE(facts.opened);
  EXPECT_EQ(facts.headCount, 4U);
}

// --- listing -----------------------------------------------------------------------------------

TEST(PosixFileSystemTest, ListsRegularFilesAndLinksToThemInListOrder) {
  TempDir dir;
  // The names A, a, B and b show the order: letters compare without regard to case, and the
  // capital goes first when that leaves a tie. Bytes above 0x7F come after the ASCII names, so
  // they must compare as unsigned.
  for (const char* name : {"b", "A", "_x", "a", "B", "\xC3\xA9", "\xE9.mp3"}) dir.write(name, "data");
  dir.write(".hidden.mp3", "data");
  dir.mkdir("folder");
  dir.write("folder/inner.mp3", "data");
  makeFifo(dir.file("fifo.mp3"));
  makeSocket(dir.file("socket.mp3"));
  makeSymlink("b", dir.file("link.mp3"));
  makeSymlink("folder/inner.mp3", dir.file("deep.mp3"));
  makeSymlink("missing.mp3", dir.file("broken.mp3"));
  makeSymlink("folder", dir.file("folderlink"));
  // A link is judged by what it leads to: this one ends at a FIFO and is left out, while link.mp3
  // and deep.mp3 end at regular files and are listed.
  makeSymlink("fifo.mp3", dir.file("fifolink.mp3"));
  makeSymlink("b", dir.file(".hiddenlink.mp3"));

  PosixFileSystem files;
  const ListResult result = listFilesIn(files, dir.path());
  EXPECT_EQ(result.error, "");
  // "é" in UTF-8 (C3 A9) before the raw Latin-1 byte E9: names stay the bytes the directory holds.
  EXPECT_EQ(namesOf(result.names),
            (std::vector<std::string>{"_x", "A", "a", "B", "b", "deep.mp3", "link.mp3", "\xC3\xA9", "\xE9.mp3"}));
}

TEST(PosixFileSystemTest, AnEmptyDirectoryListsNothing) {
  TempDir dir;
  PosixFileSystem files;
  const ListResult result = listFilesIn(files, dir.path());
  // An empty error together with no names is how an empty directory differs from one that could
  // not be read, which also has no names.
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.names.empty());
}

TEST(PosixFileSystemTest, ListingFailureGivesPathAndSystemMessage) {
  TempDir dir;
  const std::string file = dir.write("file.mp3", "data");
  PosixFileSystem files;
  const ListResult missing = listFilesIn(files, dir.file("missing"));
  EXPECT_EQ(missing.error, dir.file("missing") + ": No such file or directory");
  EXPECT_TRUE(missing.names.empty());
  EXPECT_EQ(listFilesIn(files, file).error, file + ": Not a directory");
}

// --- length and reads ----------------------------------------------------------------------

TEST(PosixFileSystemTest, FileLengthOnlyOfRegularFiles) {
  TempDir dir;
  dir.write("five.mp3", "12345");
  dir.write("empty.mp3", "");
  dir.mkdir("folder");
  makeFifo(dir.file("fifo"));
  makeSymlink("five.mp3", dir.file("link.mp3"));
  makeSymlink("missing.mp3", dir.file("broken.mp3"));
  struct Case {
    std::string path;
    // No value means that the path does not lead to a regular file. An empty file is different: it
    // has the length 0.
    std::optional<std::uint64_t> length;
  };
  const Case cases[] = {
      {dir.file("five.mp3"), 5},    {dir.file("empty.mp3"), 0},
      {dir.file("link.mp3"), 5},    {dir.file("missing.mp3"), {}},
      {dir.file("broken.mp3"), {}}, {dir.file("folder"), {}},
      {dir.file("fifo"), {}},       {"/dev/null", {}},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(testing::fileLengthAt(files, c.path), c.length);
  }
}

// Reading past the end is no failure. From ten bytes, four at offset 8 give a count of 2, and at
// offset 10 or 1000 the count is 0; no value is kept for a file that cannot be read at all.
TEST(PosixFileSystemTest, ReadAtReadsOnlyWhatIsThere) {
  TempDir dir;
  const std::string path = dir.write("ten.mp3", "0123456789");
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    std::optional<std::size_t> count;
    std::string bytes;
  };
  const Case cases[] = {
      {0, 4, 4, "0123"}, {6, 4, 4, "6789"}, {8, 4, 2, "89"}, {10, 4, 0, ""}, {1000, 4, 0, ""},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset));
    // The filler is a byte that the file does not hold, so a count that is larger than what was
    // really read shows up in the comparison below.
    std::vector<std::uint8_t> out(c.size, 0xEE);
    const std::optional<std::size_t> count = testing::readAtPath(files, path, c.offset, out);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(textOf(out.data(), count.value_or(0)), c.bytes);
  }
}

TEST(PosixFileSystemTest, ReadAtRefusesAnythingButARegularFile) {
  TempDir dir;
  dir.mkdir("folder");
  makeFifo(dir.file("fifo"));
  makeSymlink("fifo", dir.file("fifolink"));
  PosixFileSystem files;
  for (const std::string& path :
       {dir.file("missing.mp3"), dir.file("folder"), dir.file("fifo"), dir.file("fifolink"), "/dev/zero"s}) {
    SCOPED_TRACE(path);
    std::array<std::uint8_t, 4> out{};
    // A plain open of a FIFO for reading waits for a writer, and there is none here. The refusal
    // therefore has to come without such an open, or the helper reports a hang.
    EXPECT_EQ(withoutBlocking(path, [&] { return testing::readAtPath(files, path, 0, out); }), std::nullopt);
  }
}

TEST(PosixFileSystemTest, LengthsAndOffsetsPast4GiB) {
  TempDir dir;
  // This is 5368709120, above the 4294967296 that 32 bits can count. A length cut to 32 bits would
  // come out as 1 GiB, and an offset cut in the same way would read zeros from the hole instead of
  // the tail.
  constexpr std::uint64_t kLength = 5ULL << 30;
  const std::string tail = countingBytes(128);
  const std::string path = makeSparse(dir, "big.mp3", kLength, tail);
  PosixFileSystem files;
  EXPECT_EQ(testing::fileLengthAt(files, path), kLength);
  std::array<std::uint8_t, 128> out{};
  EXPECT_EQ(testing::readAtPath(files, path, kLength - 128, out), 128U);
  EXPECT_EQ(textOf(out.data(), out.size()), tail);
  const FileFacts facts =
      files.openDirectory(dir.path()).directory->readFacts("big.mp3", FactsWanted{.head = true, .tail = true});
  EXPECT_EQ(facts.length, kLength);
  EXPECT_EQ(textOf(facts.tail.data(), facts.tailCount), tail);
}

// --- readFacts -----------------------------------------------------------------------------

struct FactsCase {
  const char* name;
  std::size_t length;
  FactsWanted wanted;
  // The counts are the bytes that must be read: at most 4 for the head, and either 128 or none for
  // the tail.
  std::size_t headCount;
  std::size_t tailCount;
  bool opened;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.name; }

class ReadFactsTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(ReadFactsTest, ReadsTheEndsThatAreWanted) {
  const FactsCase& c = GetParam();
  TempDir dir;
  const std::string bytes = countingBytes(c.length);
  dir.write("song.mp3", bytes);
  PosixFileSystem files;
  const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("song.mp3", c.wanted);
  EXPECT_EQ(facts.length, c.length);
  EXPECT_EQ(facts.opened, c.opened);
  EXPECT_EQ(facts.headCount, c.headCount);
  EXPECT_EQ(textOf(facts.head.data(), facts.headCount), bytes.substr(0, c.headCount));
  // The head beyond its count has to stay zero, so a short file leaves no stray values there: with
  // two bytes read, positions 2 and up are checked.
  for (std::size_t i = facts.headCount; i < facts.head.size(); ++i) EXPECT_EQ(facts.head[i], 0) << i;
  EXPECT_EQ(facts.tailCount, c.tailCount);
  // The guard also protects the subtraction. For a file of 127 bytes, length - 128 would wrap
  // around and substr would throw.
  if (c.tailCount > 0) {
    EXPECT_EQ(textOf(facts.tail.data(), facts.tailCount), bytes.substr(c.length - 128));
  }
}

constexpr FactsWanted kBoth{.head = true, .tail = true};
constexpr FactsWanted kHead{.head = true, .tail = false};
constexpr FactsWanted kTail{.head = false, .tail = true};
constexpr FactsWanted kNothing{};

// The lengths 127 and 128 lie on either side of the tail's limit: one byte too few gives no tail
// at all, not a short one. HeadOnly and TailOnly show that the two ends are read independently.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReadFactsTest,
    ::testing::Values(FactsCase{"Empty", 0, kBoth, 0, 0, true}, FactsCase{"TwoBytes", 2, kBoth, 2, 0, true},
                      FactsCase{"FourBytes", 4, kBoth, 4, 0, true}, FactsCase{"Bytes127", 127, kBoth, 4, 0, true},
                      FactsCase{"Bytes128", 128, kBoth, 4, 128, true}, FactsCase{"Bytes300", 300, kBoth, 4, 128, true},
                      FactsCase{"HeadOnly", 300, kHead, 4, 0, true}, FactsCase{"TailOnly", 300, kTail, 0, 128, true},
                      // Only the length is wanted: the file is not opened at all.
                      FactsCase{"LengthOnly", 300, kNothing, 0, 0, false}),
    [](const ::testing::TestParamInfo<FactsCase>& info) { return std::string(info.param.name); });

TEST(PosixFileSystemTest, ReadFactsOfWhatIsNoRegularFile) {
  TempDir dir;
  dir.write("target.mp3", countingBytes(200));
  dir.mkdir("folder");
  makeFifo(dir.file("fifo.mp3"));
  makeSymlink("missing.mp3", dir.file("broken.mp3"));
  PosixFileSystem files;
  for (const char* name : {"missing.mp3", "broken.mp3", "folder", "fifo.mp3"}) {
    SCOPED_TRACE(name);
    const FileFacts facts = withoutBlocking(
        dir.file(name), [&] { return files.openDirectory(dir.path()).directory->readFacts(name, kBoth); });
    EXPECT_EQ(facts.length, std::nullopt);
    EXPECT_FALSE(facts.opened);
    EXPECT_EQ(facts.headCount, 0U);
    EXPECT_EQ(facts.tailCount, 0U);
  }
  // The link is added after the loop as the counterpart to broken.mp3: a link that leads to a
  // regular file gives that file's length and bytes.
  makeSymlink("target.mp3", dir.file("link.mp3"));
  const FileFacts linked = files.openDirectory(dir.path()).directory->readFacts("link.mp3", kBoth);
  EXPECT_EQ(linked.length, 200U);
  EXPECT_TRUE(linked.opened);
  EXPECT_EQ(linked.tailCount, 128U);
}

// The suite runs as root, which reads any file; a child that became nobody cannot.
TEST(PosixFileSystemTest, AFileThatCannotBeOpenedKeepsItsLength) {
  TempDir dir;
  const std::string path = dir.write("locked.mp3", countingBytes(300));
  ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
  // The first three are separate bits, so one exit status can carry several failures. Their sum is
  // at most 7, so 64 cannot be mistaken for a mixture of them.
  enum : int { kWrongLength = 1, kOpened = 2, kRead = 4, kNoDrop = 64 };
  // Privileges are dropped in a child, because the test process could not get them back for the
  // tests that follow. The child reports through its exit status, since a GoogleTest failure
  // recorded there would not reach the parent. It leaves by _exit, so no destructor of the
  // parent's objects, such as dir, runs in it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    // The order matters: groups and group ids go first, because once the user id is given up the
    // process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::geteuid() != kNobody) {
      ::_exit(kNoDrop);
    }
    PosixFileSystem files;
    int failures = 0;
    const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts("locked.mp3", kBoth);
    // Looking up a file's length needs no permission on the file itself, so both ways of asking
    // must still give 300.
    if (facts.length != 300U || testing::fileLengthAt(files, path) != 300U) failures |= kWrongLength;
    if (facts.opened || facts.headCount != 0 || facts.tailCount != 0) failures |= kOpened;
    std::array<std::uint8_t, 4> out{};
    if (testing::readAtPath(files, path, 0, out).has_value()) failures |= kRead;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // This has to come before the bit checks: 64 has none of those bits set, so a child that never
  // dropped its privileges would pass all three.
  ASSERT_NE(WEXITSTATUS(status), kNoDrop) << "could not become an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status) & kWrongLength, 0) << "length not kept";
  EXPECT_EQ(WEXITSTATUS(status) & kOpened, 0) << "opened a file without read permission";
  EXPECT_EQ(WEXITSTATUS(status) & kRead, 0) << "read a file without read permission";
}

TEST(PosixFileSystemTest, ReadFactsFromSeveralThreadsAtOnce) {
  TempDir dir;
  constexpr int kThreads = 8;
  // The files differ in length, from 130 to 137 bytes, so the tail of song t begins at byte 2 + t.
  // A result that was mixed up between threads would have the wrong length and the wrong tail.
  for (int t = 0; t < kThreads; ++t) dir.write("song" + std::to_string(t) + ".mp3", countingBytes(130 + t));
  PosixFileSystem files;
  std::vector<std::thread> threads;
  // Each thread counts only in its own element, so no lock is needed. The counts are read after
  // the joins.
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string name = "song" + std::to_string(t) + ".mp3";
      const std::string expectedTail = countingBytes(130 + t).substr(static_cast<std::size_t>(2 + t));
      for (int round = 0; round < 200; ++round) {
        const FileFacts facts = files.openDirectory(dir.path()).directory->readFacts(name, kBoth);
        if (facts.length != static_cast<std::uint64_t>(130 + t) || !facts.opened || facts.tailCount != 128 ||
            textOf(facts.tail.data(), facts.tailCount) != expectedTail) {
          ++wrong[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  // Joining is also required before the vector goes: destroying a thread that is still joinable
  // ends the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace mp3tohtml
