#include "cli/generation_command.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cli/cache_choice.h"
#include "cli/progress_line.h"
#include "cli/result_lines.h"
#include "generator/generate_index_page.h"
#include "generator/streams_ahead.h"
#include "generator/threaded_facts_source.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/synced_page_batch.h"
#include "platform/posix/usable_cpus.h"
#include "platform/posix/xdg_open_shell.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "ports/silent_services.h"

namespace mp3tohtml {

namespace {

// The cache's one warning, held until the progress line is gone.
class CacheWarning {
 public:
  void take(const std::string& text) {
    const std::lock_guard lock(mutex_);
    text_ = text;
  }
  // The cache's threads may still be there.
  void print() {
    const std::lock_guard lock(mutex_);
    if (text_) printCacheWarning(*text_);
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
};

}  // namespace

int runGenerationCommand(const CommandLine& line, Clock& clock) {
  const TaglibAudioReader audio;
  PosixFileSystem files(&audio);
  CacheWarning cacheWarning;
  const std::unique_ptr<SqliteStreamFactsCache> cache =
      chosenStreamFactsCache(line, [&cacheWarning](const std::string& text) { cacheWarning.take(text); });
  // The page's entries come from the cache while the directory is listed.
  const std::unique_ptr<DirectoryFactsCache> fetched =
      cache && readsStreams(line.options) ? fetchStreamsAhead(files, *cache, line.directory) : nullptr;
  ListResult listed;
  try {
    listed = listFilesIn(files, line.directory);
  } catch (const ReadingStopped& stopped) {
    listed.error = stopped.what();
  }
  if (!listed.error.empty()) {
    printError(listed.error);
    return kExitFailed;
  }

  const PageRequest request{line.directory, listed.names, line.options, line.texts, line.output, line.watch};

  AtomicPageFile page;
  AtomicPageFile playlist;
  SilentShell noShell;  // without --open the page is not handed to the desktop
  XdgOpenShell desktop;
  SilentMessages messages;  // the result carries the reason: printed once the progress line is gone
  Shell& shell = line.open ? static_cast<Shell&>(desktop) : noShell;
  const unsigned cpus = usableCpus();
  GeneratorServices services{files, page, clock, shell, messages, &playlist, factsSourceFor(cpus), cache.get()};
  // A tree's pages go in place in batches, and those that did not change are left alone; a single
  // page is written and synced on its own, as it always was.
  std::optional<SyncedPageBatch> batch;
  if (line.options.advanced.recursive || line.watch) {
    services.batch = &batch.emplace();
    services.threads = cpus;
  }
  ProgressLine progress(listed.names.size());

  const GenerationResult result = generateIndexPage(request, services, progress);
  progress.finish();
  cacheWarning.print();
  if (result.written) printWritten(WrittenPage{result.pagePath, result.rows, result.unchanged, result.folders});
  for (const WrittenPage& below : result.subpages) printWritten(below);
  for (const std::string& report : result.reports) printReport(report);
  if (!result.written) {
    printError(result.error);
    return kExitFailed;
  }
  // The page stands whether or not the desktop could be asked to show it.
  if (line.open && !desktop.startFailure().empty()) {
    std::fprintf(stderr, "mp3tohtml: could not start xdg-open: %s\n", desktop.startFailure().c_str());
  }
  return result.subdirectoryFailed ? kExitFailed : kExitWritten;
}

}  // namespace mp3tohtml
