// window_auto_html DIRECTORY COMMAND-LINE ROUNDS: "Auto HTML" in the main window (offscreen)
// against the command line writing the page of the same directory, in interleaved rounds. A
// window round runs from the click until every event it left behind (repaints too) is handled.
// Prints both medians in ms and the window's time over the command line's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStyleFactory>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_logic.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/usable_cpus.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "ports/silent_services.h"
#include "ui/main_window.h"

extern char** environ;

namespace {

// Seconds the command line took, or a negative value when it failed.
double runCommandLine(const char* cli, const char* directory) {
  char* argv[] = {const_cast<char*>(cli), const_cast<char*>(directory), nullptr};
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t quiet;  // "Wrote ..." on standard output is not ours to print
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, cli, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  // The command line's count, before Qt starts a thread.
  const unsigned cpus = mp3tohtml::usableCpus();
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fputs("usage: window_auto_html DIRECTORY COMMAND-LINE ROUNDS\n", stderr);
    return 2;
  }
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  const char* directory = argv[1];
  const char* cli = argv[2];
  const int rounds = std::max(1, std::atoi(argv[3]));

  const mp3tohtml::TaglibAudioReader audio;
  mp3tohtml::PosixFileSystem files(&audio);
  mp3tohtml::AtomicPageFile page;
  mp3tohtml::AtomicPageFile playlist;
  mp3tohtml::SystemClock clock;
  mp3tohtml::SilentShell shell;
  mp3tohtml::SilentMessages messages;
  mp3tohtml::FixedDirectoryDialogs dialogs(QDir(QString::fromLocal8Bit(directory)).absolutePath().toStdString());
  mp3tohtml::MainLogic logic({files, dialogs, shell, messages, clock, page, &playlist, cpus}, ".");
  mp3tohtml::MainWindow window(logic);
  window.startUp();
  window.show();
  QApplication::processEvents();
  auto* autoHtml = window.findChild<QPushButton*>(QStringLiteral("Command6"));
  auto* refresh = window.findChild<QPushButton*>(QStringLiteral("Command7"));

  // Once each untimed: the page both write is then in the listing, which the window re-reads.
  if (runCommandLine(cli, directory) < 0) {
    std::fprintf(stderr, "%s %s failed\n", cli, directory);
    return 1;
  }
  refresh->click();
  autoHtml->click();
  QApplication::processEvents();

  std::vector<double> windowTimes;
  std::vector<double> cliTimes;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    autoHtml->click();
    QApplication::processEvents();
    windowTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    const double cliTime = runCommandLine(cli, directory);
    if (cliTime < 0) {
      std::fprintf(stderr, "%s %s failed\n", cli, directory);
      return 1;
    }
    cliTimes.push_back(cliTime);
  }
  const double windowMedian = median(windowTimes);
  const double cliMedian = median(cliTimes);
  std::printf("%.1f %.1f %.2f\n", windowMedian * 1000, cliMedian * 1000, windowMedian / cliMedian);
  return 0;
}
