// --strict-path: the top directory is reached only through real directories that nobody but
// their owners and root may change, so that nobody else can put another tree in its place.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "faults/watched_run.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

constexpr auto kBound = std::chrono::seconds(20);

ChildSetup fixedClock() {
  ChildSetup setup;
  setup.environment = {kFixedEpoch};
  return setup;
}

// A tree whose names say what is above each music folder.
class StrictPathTree {
 public:
  StrictPathTree() {
    folder("plain", 0755);
    folder("group-writable", 0775);
    folder("others-writable", 0757);
    folder("sticky", 01777);
    ::chmod(dir_.mkdir("plain/open-music").c_str(), 0777);
    std::filesystem::create_directory_symlink(dir_.file("plain"), dir_.file("linked"));
    std::filesystem::create_directory_symlink(dir_.file("plain/music"), dir_.file("plain/music-link"));
  }
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  void folder(const std::string& name, mode_t mode) {
    dir_.mkdir(name);
    dir_.mkdir(name + "/music");
    dir_.write(name + "/music/song.mp3", "123");
    ::chmod(dir_.file(name).c_str(), mode);
  }
  TempDir dir_;
};

struct PathCase {
  const char* name;
  std::string directory;  // below the tree
  std::string refused;    // the component named, below the tree; empty when accepted
  const char* why = "";
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class CliStrictPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(CliStrictPathTest, RefusesAPathThatOthersCouldRedirect) {
  const PathCase& c = GetParam();
  const StrictPathTree tree;
  const std::string directory = tree.path(c.directory);
  const ChildResult result = runCli({"--strict-path", "--no-cache", directory}, fixedClock());
  if (c.refused.empty()) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::exists(directory + "/index.html"));
    return;
  }
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Unexpected Error: " + directory + ": " + tree.path(c.refused) + " " + c.why +
                            " (refused with --strict-path)\n");
  EXPECT_FALSE(std::filesystem::exists(directory + "/index.html"));
  // Without the option the same path is taken.
  EXPECT_EQ(runCli({"--no-cache", directory}, fixedClock()).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CliStrictPathTest,
    ::testing::Values(
        PathCase{"RealDirectories", "plain/music", ""},
        // The way the service's user is let write a folder.
        PathCase{"WritableTopItself", "plain/open-music", ""},
        // Only an entry's owner, the directory's and root may rename an entry there.
        PathCase{"StickyAbove", "sticky/music", ""}, PathCase{"DotsTakenByName", "plain/../plain/./music", ""},
        PathCase{"TopIsALink", "plain/music-link", "plain/music-link", "is a symbolic link"},
        PathCase{"LinkAbove", "linked/music", "linked", "is a symbolic link"},
        PathCase{"GroupMayWriteAbove", "group-writable/music", "group-writable", "may be written by other users"},
        PathCase{"OthersMayWriteAbove", "others-writable/music", "others-writable", "may be written by other users"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliStrictPathTest, ARelativePathIsCheckedFromTheRoot) {
  const StrictPathTree tree;
  ChildSetup setup = fixedClock();
  setup.workingDirectory = tree.path("group-writable");
  const ChildResult refused = runCli({"--strict-path", "--no-cache", "music"}, setup);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Unexpected Error: music: " + tree.path("group-writable") +
                             " may be written by other users (refused with --strict-path)\n");
  setup.workingDirectory = tree.path("plain");
  EXPECT_EQ(runCli({"--strict-path", "--no-cache", "music"}, setup).exitCode, 0);
}

// The program traced from its start, each system call stopped as it enters: the moment it is about
// to open `top` for reading (the check's own opens are O_PATH ones), `swap` runs, and the program
// is let go. The race between the check and the run's own open, lost for certain.
struct SwappedRun {
  bool swapped = false;
  int exitCode = -1;
  std::string err;
};

std::string memoryText(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

SwappedRun runSwappedAtTheOpen(const std::vector<std::string>& args, const std::string& top,
                               const std::function<void()>& swap) {
  std::vector<std::string> words = {MP3TOHTML_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = baseEnvironment();
  environment.push_back(kFixedEpoch);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (std::string& variable : environment) env.push_back(variable.data());
  env.push_back(nullptr);
  const int out = ::memfd_create("out", MFD_CLOEXEC);
  const int err = ::memfd_create("err", MFD_CLOEXEC);
  if (out < 0 || err < 0) throw std::runtime_error("memfd_create failed");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  SwappedRun run;
  int status = 0;
  // Stopped at its exec, or ended when it may not be traced.
  bool ended = ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status);
  if (!ended) ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int signal = 0;
  while (!ended) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, signal);
    signal = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
      ended = true;
      break;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) continue;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_openat || (info.entry.args[2] & O_PATH) != 0) {
      continue;
    }
    char path[PATH_MAX] = {};
    const int memory = ::open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory >= 0) {
      // A short read near the end of a mapping still holds the name.
      (void)::pread(memory, path, sizeof path - 1, static_cast<off_t>(info.entry.args[1]));
      ::close(memory);
    }
    if (top != path) continue;
    swap();
    run.swapped = true;
    ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
    break;
  }
  if (!ended) {
    // Unswapped, a watch would go on: it is stopped once the bound is over.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) ::kill(child, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = withoutRootNotice(memoryText(err));
  ::close(out);
  ::close(err);
  return run;
}

// Someone who may write the folder above swaps the top directory for a link once the check has
// passed, just before the run opens it: the run refuses what it finds there.
TEST(CliStrictPathTest, TheTopDirectorySwappedAfterTheCheckIsRefused) {
  for (const bool watch : {false, true}) {
    SCOPED_TRACE(watch ? "--watch" : "a run");
    TempDir dir;
    const std::string top = dir.mkdir("music");
    dir.write("music/song.mp3", "123");
    const std::string secret = dir.mkdir("secret");
    dir.write("secret/private.mp3", "123");
    std::vector<std::string> args = {"--strict-path", "--no-cache", top};
    if (watch) args.insert(args.begin(), "--watch");
    const SwappedRun run = runSwappedAtTheOpen(args, top, [&] {
      std::filesystem::rename(top, dir.file("music.old"));
      std::filesystem::create_directory_symlink(secret, top);
    });
    if (!run.swapped && run.exitCode == 126) GTEST_SKIP() << "needs ptrace, which is not permitted here";
    ASSERT_TRUE(run.swapped) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Unexpected Error: " + top + ": " + top +
                           " was replaced after it was checked (refused with --strict-path)\n");
    EXPECT_FALSE(std::filesystem::exists(secret + "/index.html"));
  }
}

// A second, real user who owns the folder above the watched one.
class HostileUser {
 public:
  HostileUser() : name_("mp3h-swap-" + std::to_string(::getpid())) {
    const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin " + name_;
    if (std::system(add.c_str()) != 0) throw std::runtime_error("useradd failed");
  }
  ~HostileUser() { std::system(("userdel " + name_ + " 2>/dev/null").c_str()); }
  HostileUser(const HostileUser&) = delete;
  HostileUser& operator=(const HostileUser&) = delete;

  const std::string& name() const { return name_; }
  // A shell command as this user, with no group of anyone else's.
  int run(const std::string& command, const std::string& where) const {
    ChildSetup setup;
    setup.environment = baseEnvironment();
    setup.workingDirectory = where;
    return runChild(
               {"/usr/bin/setpriv", "--reuid=" + name_, "--regid=" + name_, "--clear-groups", "/bin/sh", "-c", command},
               setup)
        .exitCode;
  }

 private:
  std::string name_;
};

// The folder above the watched one is another user's: they swap the watched folder for a link to
// a tree only root may read, the watch ends, and the run started again does not follow the link.
TEST(CliStrictPathTest, TheWatchedFolderSwappedForALinkIsRefusedAtTheRestart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a second user and a tree only root reads";
  const HostileUser hostile;
  TempDir dir;
  const std::string parent = dir.mkdir("theirs");
  const std::string watched = dir.mkdir("theirs/music");
  dir.write("theirs/music/song.mp3", "123");
  const std::string secret = dir.mkdir("secret");
  dir.write("secret/only-root.mp3", "123");
  ::chmod(secret.c_str(), 0700);
  ASSERT_EQ(::chown(parent.c_str(), 0, 0), 0);
  ASSERT_EQ(std::system(("chown " + hostile.name() + " " + parent).c_str()), 0);

  const std::vector<std::string> args = {MP3TOHTML_CLI, "--watch", "--strict-path", "--no-cache", watched};
  WatchedRun run(args, {kFixedEpoch});
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (run.outSoFar().find("Wrote ") == std::string::npos && run.running() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(run.outSoFar().find("Wrote " + watched + "/index.html"), std::string::npos) << run.errSoFar();

  ASSERT_EQ(hostile.run("mv music music.old && ln -s ../secret music", parent), 0);
  const WatchedOutcome ended = run.wait(kBound);
  EXPECT_EQ(ended.exitCode, 1) << ended.err;

  const ChildResult restarted = runCli({"--watch", "--strict-path", "--no-cache", watched}, fixedClock());
  EXPECT_EQ(restarted.exitCode, 1);
  EXPECT_EQ(restarted.err,
            "Unexpected Error: " + watched + ": " + watched + " is a symbolic link (refused with --strict-path)\n");
  EXPECT_FALSE(std::filesystem::exists(secret + "/index.html"));
  // What the option keeps from happening: the run without it lists what only root may read.
  ASSERT_EQ(runCli({"--no-cache", watched}, fixedClock()).exitCode, 0);
  EXPECT_NE(readFile(secret + "/index.html").find("only-root.mp3"), std::string::npos);
}

}  // namespace
}  // namespace mp3tohtml::testing
