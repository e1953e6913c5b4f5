// mp3tohtml-gui as it is started: its arguments and the missing display are dealt with before
// any window, and a directory given is the one it lists.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::TempDir;

constexpr const char* kNoDisplay = "no display: run mp3tohtml DIRECTORY to write a page; see mp3tohtml --help\n";

// The base environment holds none of the display's variables; `own` adds to it.
ChildResult runGui(const std::vector<std::string>& args, const std::vector<std::string>& own = {}) {
  std::vector<std::string> env = testing::baseEnvironment();
  env.insert(env.end(), own.begin(), own.end());
  // A window that opened would wait for the user: the timeout ends it, with exit 124.
  std::vector<std::string> argv = {"/usr/bin/timeout", "60", MP3TOHTML_GUI};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::runChild(argv, ChildSetup{env, {}, false, {}});
}

TEST(GuiProgramTest, HelpAndVersionNeedNoDisplay) {
  const ChildResult help = runGui({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: mp3tohtml-gui [DIRECTORY]\n", 0), 0u) << help.out;
  const ChildResult version = runGui({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "mp3tohtml-gui" + std::string(testing::kVersionText).substr(std::string("mp3tohtml").size()));
}

TEST(GuiProgramTest, WithoutADisplayItSaysSoAndExitsOne) {
  TempDir dir;
  for (const std::vector<std::string>& own :
       {std::vector<std::string>{}, {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {dir.path()}}) {
      const ChildResult result = runGui(args, own);
      EXPECT_EQ(result.exitCode, 1) << own.size() << " " << args.size();
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, kNoDisplay);
    }
  }
}

// Before any window, as the command line says it: the pages root writes list what only root may
// read. A platform Qt cannot load ends the program right after, so the run ends by itself.
TEST(GuiProgramTest, ARunByRootSaysOnceThatItsPagesShowWhatOnlyRootReads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  const ChildResult result = runGui({dir.path()}, {"QT_QPA_PLATFORM=mp3tohtml-no-such-platform"});
  const std::string notice =
      "mp3tohtml-gui: running as root: the pages will show the names and tags of files only root may read\n";
  EXPECT_TRUE(result.err.starts_with(notice)) << result.err;
  EXPECT_EQ(result.err.find(notice, 1), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

struct BadArguments {
  const char* name;
  std::vector<std::string> args;  // "@" stands for a directory that exists
  std::string err;                // after "mp3tohtml-gui: "; "@" as in args
};

void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class GuiArgumentsTest : public ::testing::TestWithParam<BadArguments> {};

// With a display and without: refused before any window, on one line.
TEST_P(GuiArgumentsTest, RefusedWithExitTwo) {
  TempDir dir;
  dir.write("song.mp3", std::string_view("x"));
  const auto withDir = [&](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path());
    return text;
  };
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(withDir(a));
  for (const std::vector<std::string>& own : {std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, {}}) {
    const ChildResult result = runGui(args, own);
    EXPECT_EQ(result.exitCode, 2) << own.size();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "mp3tohtml-gui: " + withDir(GetParam().err) + "\n");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiArgumentsTest,
    ::testing::Values(
        BadArguments{"MissingPath", {"@/gone"}, "@/gone: No such file or directory"},
        BadArguments{"FileAsADirectory", {"@/song.mp3/"}, "@/song.mp3/: Not a directory"},
        BadArguments{"TwoDirectories", {"@", "@"}, "more than one DIRECTORY given"},
        BadArguments{"UnknownOption", {"--frobnicate", "@"}, "unknown option '--frobnicate'"},
        BadArguments{"QtsOwnOption", {"-platform", "offscreen"}, "unknown option '-platform'"},
        BadArguments{"NameShownAsTheTerminalShowsNames", {"@/\x1b]0;x\a"}, "@/\\x1B]0;x\\x07: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// An X server of the test's own, on a display number it picked itself.
class OwnXServer {
 public:
  // An Xvfb that could not report its display (seen under heavy load, beside other X servers
  // starting) is tried again: the test is about the window, not the server.
  OwnXServer() {
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) start();
    if (display_.empty()) throw std::runtime_error("Xvfb did not start (package xvfb)");
  }
  ~OwnXServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  void start() {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(126);
    }
    ::close(ready[1]);
    // The number and its newline come in two writes, and a server whose newline meets a closed
    // pipe ends: read on to the newline.
    std::string number;
    char c = 0;
    while (number.size() < 16) {
      const ssize_t n = ::read(ready[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    ::close(ready[0]);
    if (c != '\n' || number.empty()) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    display_ = ":" + number;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// Whether `program` opened `directory` itself (a listing does) before it was ended: the window
// program runs until its window is closed, so it is ended once the listing is seen or after a minute.
// `own` is added to the environment (offscreen unless it says otherwise); `meanwhile` runs once the
// program started.
bool opensDirectory(const std::vector<std::string>& argv, const std::string& directory, const std::string& cwd,
                    const std::vector<std::string>& own = {"QT_QPA_PLATFORM=offscreen"},
                    const std::function<void()>& meanwhile = {}) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, directory.c_str(), IN_OPEN) < 0) throw std::runtime_error("inotify");
  std::vector<std::string> env = testing::baseEnvironment();
  env.insert(env.end(), own.begin(), own.end());
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(126);
  }
  if (meanwhile) meanwhile();
  bool opened = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!opened && std::chrono::steady_clock::now() < until) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) {
      if (::waitpid(child, nullptr, WNOHANG) == child) break;  // it ended by itself
      continue;
    }
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n = ::read(watch, buffer, sizeof buffer), at = 0; n > 0 && at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_ISDIR) && event->len == 0) opened = true;  // the directory itself
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(watch);
  return opened;
}

TEST(GuiProgramTest, ADirectoryOrAFileGivenIsListedAtStart) {
  TempDir elsewhere;  // the working directory, where the start-up dialog would look
  TempDir music;
  music.write("song.mp3", std::string_view("x"));
  EXPECT_TRUE(opensDirectory({MP3TOHTML_GUI, music.path()}, music.path(), elsewhere.path()));
  EXPECT_TRUE(opensDirectory({MP3TOHTML_GUI, music.file("song.mp3")}, music.path(), elsewhere.path()));
}

// Cancelled at the first start, the dialog gives way to the user's home directory, not the one the
// program is installed in. Escape is pressed in the dialog as a user presses it, on an X server.
TEST(GuiProgramTest, AFirstCancelListsTheHomeDirectory) {
  TempDir elsewhere;  // the working directory, where the dialog looks
  TempDir home;
  home.write("notes.txt", std::string_view("x"));
  const OwnXServer x;
  const std::vector<std::string> own = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display(), "HOME=" + home.path()};
  // xdotool can find the dialog's window a moment before it is mapped, or as it is replaced, and
  // then fails with an X error: the press is tried again, while a dialog is there to be found.
  // Whether it was taken is what the listing of the home directory shows.
  const auto cancel = [&] {
    std::vector<std::string> env = testing::baseEnvironment();
    env.push_back("DISPLAY=" + x.display());
    for (const char* wait : {"60", "10", "10"}) {
      const ChildResult pressed =
          testing::runChild({"/usr/bin/timeout", wait, "/usr/bin/xdotool", "search", "--sync", "--name",
                             "^Select A File Inside the Desired Directory$", "windowfocus", "--sync", "key", "Escape"},
                            ChildSetup{env, {}, false, {}});
      ASSERT_NE(pressed.exitCode, 127) << pressed.err << " (package xdotool)";
      if (pressed.exitCode == 0 || pressed.exitCode == 124) return;
    }
  };
  EXPECT_TRUE(opensDirectory({MP3TOHTML_GUI}, home.path(), elsewhere.path(), own, cancel));
}

}  // namespace
}  // namespace mp3tohtml
