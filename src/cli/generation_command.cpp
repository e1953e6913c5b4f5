#include "cli/generation_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cache_choice.h"
#include "cli/progress_line.h"
#include "cli/result_lines.h"
#include "generator/facts/streams_ahead.h"
#include "generator/facts/threaded_facts_source.h"
#include "generator/run/generate_index_page.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/descriptor_limit.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/strict_directory.h"
#include "platform/posix/synced_page_batch.h"
#include "platform/posix/xdg_open_shell.h"
#include "platform/taglib/taglib_audio_reader.h"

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

// For a watch's first pass, as a service runs it as a user of its own: who must be let in where.
void printPermissionHints(const GenerationResult& result) {
  std::vector<std::string_view> failures(result.reports.begin(), result.reports.end());
  if (!result.written) failures.push_back(result.error);
  const passwd* account = ::getpwuid(::geteuid());
  const std::string user = account ? account->pw_name : std::to_string(::geteuid());
  const std::string denied = std::string(": ") + std::strerror(EACCES);
  for (const std::string_view failure : failures) {
    if (!failure.ends_with(denied)) continue;
    const std::string path(failure.substr(0, failure.size() - denied.size()));
    struct stat status {};
    const bool directory = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    const std::size_t slash = path.rfind('/');
    const std::string where =
        directory || slash == std::string::npos ? path : path.substr(0, std::max<std::size_t>(slash, 1));
    printReport("user " + user + " needs to " + (directory ? "read " : "write in ") + where +
                ": see \"Letting the service write a folder\" in /usr/share/doc/mp3tohtml/service.md");
  }
}

}  // namespace

int runGenerationCommand(const CommandLine& line, Clock& clock, WorkerPool& pool, const CheckedTopDirectory* strictTop,
                         GenerationResult* kept) {
  const TaglibAudioReader audio;
  PosixFileSystem files(&audio);
  if (strictTop) files.holdDirectory(line.directory, strictTop->identity, strictTop->replaced);
  CacheWarning cacheWarning;
  const std::unique_ptr<SqliteStreamFactsCache> cache = chosenStreamFactsCache(
      line, [&cacheWarning](const std::string& text) { cacheWarning.take(text); }, &pool);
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
  RunServices run{files, clock, factsSourceFor(&pool), cache.get()};
  run.pool = &pool;
  // A tree's pages go in place in batches, and those that did not change are left alone; a single
  // page is written and synced on its own, as it always was.
  std::optional<SyncedPageBatch> batch;
  if (line.options.advanced.recursive || line.watch) {
    run.batch = &batch.emplace(descriptorLimit(), &pool);
    run.threads = pool.working() + 1;
  }
  ProgressLine progress(listed.names.size());

  const GenerationResult result = generateIndexPage(request, run, PageFiles{page, &playlist}, progress);
  progress.finish();
  // Without --open the page is not handed to the desktop; the reason a page was not written is
  // printed once the progress line is gone.
  XdgOpenShell desktop;
  if (line.open && result.written) desktop.openFile(result.pagePath);
  cacheWarning.print();
  if (result.written) printWritten(WrittenPage{result.pagePath, result.rows, result.unchanged, result.folders});
  for (const WrittenPage& below : result.subpages) printWritten(below);
  for (const std::string& report : result.reports) printReport(report);
  if (!result.written) printError(result.error);
  if (line.watch && (!result.written || result.subdirectoryFailed)) printPermissionHints(result);
  if (kept) *kept = result;
  if (!result.written) return kExitFailed;
  // The page stands whether or not the desktop could be asked to show it.
  if (line.open && !desktop.startFailure().empty()) {
    std::fprintf(stderr, "mp3tohtml: could not start xdg-open: %s\n", desktop.startFailure().c_str());
  }
  return result.subdirectoryFailed ? kExitFailed : kExitWritten;
}

}  // namespace mp3tohtml
