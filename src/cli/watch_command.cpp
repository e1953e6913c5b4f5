#include "cli/watch_command.h"

#include <cstdio>

#include "cli/cache_choice.h"
#include "cli/generation_command.h"
#include "cli/result_lines.h"
#include "generator/facts/threaded_facts_source.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/descriptor_limit.h"
#include "platform/posix/inotify_change_source.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/strict_directory.h"
#include "platform/posix/synced_page_batch.h"
#include "platform/posix/system_clock.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "text/visible_text.h"
#include "watch/page_watch.h"

namespace mp3tohtml {

namespace {

class PrintedReports final : public WatchReports {
 public:
  void written(const WrittenPage& page) override { printWritten(page); }
  void report(std::string_view line) override { printReport(line); }
};

}  // namespace

int runWatchCommand(const CommandLine& line, Clock& clock, WorkerPool& pool, const CheckedTopDirectory* strictTop) {
  // Each line as it is written, for whoever follows the output.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // First of all: the signals it takes are blocked before any thread starts.
  InotifyChangeSource changes;
  if (!changes.failure().empty()) {
    printError(changes.failure());
    return kExitFailed;
  }
  const TaglibAudioReader audio;
  PosixFileSystem files(&audio);
  if (strictTop) files.holdDirectory(line.directory, strictTop->identity, strictTop->replaced);
  AtomicPageFile page;
  AtomicPageFile playlist;
  // The first pass keeps a cache of its own; the pages after it read through this one.
  const std::unique_ptr<SqliteStreamFactsCache> cache = chosenStreamFactsCache(
      line, [](const std::string& text) { printCacheWarning(text); }, &pool);
  // Every page of the watch goes through the batch, so that one that has not changed is left alone.
  SyncedPageBatch batch(descriptorLimit(), &pool);
  const RunServices run{files, clock, factsSourceFor(&pool), cache.get(), &batch, pool.working() + 1, &pool};
  SteadyClock steady;
  PrintedReports reports;
  WatchServices watching{changes, steady, reports};
  const WatchRequest request{line.directory, line.options, line.texts, line.output};
  PageWatch watch(request, run, PageFiles{page, &playlist}, watching);

  if (const std::optional<std::string> failed = watch.start()) {
    printError(*failed);
    return kExitFailed;
  }
  GenerationResult firstPass;
  const int first = runGenerationCommand(line, clock, pool, strictTop, &firstPass);
  if (first != kExitWritten) return first;
  watch.learn(firstPass);
  // Past the first pass nothing is printed until something changes: say that it goes on.
  const std::size_t watched = watch.directories();
  std::fprintf(stderr, "Watching %zu %s under %s (Ctrl-C stops)\n", watched, watched == 1 ? "directory" : "directories",
               visibleText(line.directory).c_str());
  if (const std::optional<std::string> ended = watch.run()) {
    printError(*ended);
    return kExitFailed;
  }
  return kExitWritten;
}

}  // namespace mp3tohtml
