// mp3tohtml-gui [DIRECTORY]: the main window over the platform services of the desktop.
#include <QApplication>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_logic.h"
#include "gui/window_arguments.h"
#include "options/version_text.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/descriptor_limit.h"
#include "platform/posix/display_presence.h"
#include "platform/posix/home_directory.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/root_notice.h"
#include "platform/posix/synced_page_batch.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/usable_cpus.h"
#include "platform/qt/qt_directory_dialog.h"
#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_shell.h"
#include "platform/sqlite/cache_location.h"
#include "platform/sqlite/sqlite_stream_facts_cache.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "text/visible_text.h"
#include "threads/workers.h"
#include "ui/main_window.h"

namespace {

enum ExitCode : int { kExitClosed = 0, kExitNoDisplay = 1, kExitUsage = 2 };

void print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char* argv[]) {
  // Before Qt, which needs a display for anything and would abort without one.
  const mp3tohtml::WindowArguments arguments = mp3tohtml::parseWindowArguments(argc, argv);
  switch (arguments.command) {
    case mp3tohtml::WindowCommand::help: print(stdout, mp3tohtml::kWindowHelpText); return kExitClosed;
    case mp3tohtml::WindowCommand::version: print(stdout, mp3tohtml::versionText("mp3tohtml-gui")); return kExitClosed;
    case mp3tohtml::WindowCommand::refused:
      std::fprintf(stderr, "mp3tohtml-gui: %s\n", arguments.message.c_str());
      return kExitUsage;
    case mp3tohtml::WindowCommand::open: break;
  }
  if (!mp3tohtml::displayPresent()) {
    print(stderr, mp3tohtml::kNoDisplayMessage);
    print(stderr, "\n");
    return kExitNoDisplay;
  }

  mp3tohtml::noticeRootRun("mp3tohtml-gui", stderr);
  mp3tohtml::raiseDescriptorLimit();
  // Before Qt starts a thread: under an address-space limit this also caps the malloc arenas and
  // the threads' stacks.
  // The run's own thread keeps one CPU busy, the pool's the others, and as many again wait for the
  // cache's reads meanwhile.
  const unsigned cpus = mp3tohtml::usableCpus();
  mp3tohtml::WorkerPool pool(cpus - 1, cpus - 1);
  // Qt is given none of the arguments: a directory named like one of its options stays a directory.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("mp3tohtml"));
  QApplication::setDesktopFileName(QStringLiteral("org.example.mp3tohtml"));
  // One look on every desktop, the one the layouts were checked with.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

  const mp3tohtml::TaglibAudioReader audio;
  mp3tohtml::PosixFileSystem files(&audio);
  mp3tohtml::AtomicPageFile page;
  mp3tohtml::AtomicPageFile playlist;
  mp3tohtml::SyncedPageBatch batch(mp3tohtml::descriptorLimit(), &pool);
  mp3tohtml::SystemClock clock;
  mp3tohtml::QtShell shell;
  mp3tohtml::QtDirectoryDialog dialogs;
  mp3tohtml::QtMessages messages;
  // The windows' runs read streams as the command line's do, through the same cache in its default
  // place. What keeps it from being used changes no page, so it is told on standard error, as the
  // command line tells it, and not in a box.
  std::unique_ptr<mp3tohtml::SqliteStreamFactsCache> cache;
  if (std::optional<std::string> place =
          mp3tohtml::defaultStreamFactsCachePath(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"))) {
    cache = std::make_unique<mp3tohtml::SqliteStreamFactsCache>(mp3tohtml::StreamFactsCacheSettings{
        .path = std::move(*place),
        .readerVersion = mp3tohtml::TaglibAudioReader::factsVersion(),
        .makeDirectories = true,
        .warn =
            [](const std::string& text) {
              std::fprintf(stderr, "mp3tohtml: cache not used: %s\n", mp3tohtml::visibleText(text).c_str());
            },
        .pool = &pool});
  }
  mp3tohtml::MainLogic logic({files, dialogs, shell, messages, clock, page, &playlist, &pool, &batch, cache.get()},
                             mp3tohtml::userHomeDirectory(std::getenv("HOME")));

  mp3tohtml::MainWindow window(logic);
  messages.setOwner(&window);
  // Before the window is first shown.
  if (arguments.directory.empty()) {
    window.startUp();
  } else {
    window.startUpIn(arguments.directory);
  }
  dialogs.setOwner(&window);
  window.show();
  return QApplication::exec();
}
