#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/main_logic.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/synced_page_batch.h"
#include "platform/posix/system_clock.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "ports/dialogs.h"
#include "ports/messages.h"
#include "ports/shell.h"
#include "support/generator_fakes.h"
#include "threads/workers.h"

namespace mp3tohtml::testing {

// Hands out the scripted answers in order: nullopt is a cancel. When the script runs out it cancels.
class ScriptedDialogs final : public Dialogs {
 public:
  std::optional<ChosenFile> chooseFileInDirectory() override {
    ++shown;
    if (script.empty()) return std::nullopt;
    std::optional<ChosenFile> next = script.front();
    script.pop_front();
    return next;
  }
  std::deque<std::optional<ChosenFile>> script;
  int shown = 0;
};

// Real files, read as the windows' program reads them (streams through TagLib), a pinned clock
// and fakes for everything that would reach the desktop.
struct FakeApp {
  explicit FakeApp(std::int64_t epoch = 1084223223) : clock(epoch) {}
  TaglibAudioReader audio;
  PosixFileSystem files{&audio};
  AtomicPageFile page;
  FixedUtcClock clock;
  RecordingShell shell;
  ScriptedDialogs dialogs;
  RecordingMessages messages;
  AtomicPageFile playlist;
  // A few CPUs whatever the machine's, so that the windows' runs go through the pools of threads.
  WorkerPool pool{3};
  SyncedPageBatch batch{descriptorLimit(), &pool};
  MainLogic logic{AppServices{files, dialogs, shell, messages, clock, page, &playlist, &pool, &batch},
                  "/home/listener"};
};

// A choice of the file `name` in `directory` (no trailing "/").
inline ChosenFile chosen(const std::string& directory, const std::string& name) {
  return ChosenFile{directory + "/" + name, name};
}

}  // namespace mp3tohtml::testing
