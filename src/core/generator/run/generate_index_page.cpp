#include "generator/run/generate_index_page.h"

#include <new>

#include "generator/run/page_confinement.h"
#include "generator/run/page_run.h"
#include "generator/run/page_tree.h"
#include "ports/file_system.h"
#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

namespace {

// The run's failure before anything was written: the old page stays.
GenerationResult notWritten(const PageRequest& request, const PageFiles& files, std::string reason) {
  abandonPage(files);
  return failedPage(joinPath(request.directory, request.outputName.empty() ? kDefaultPageName : request.outputName),
                    std::move(reason));
}

GenerationResult writePages(const PageRequest& request, const RunServices& run, const PageFiles& files,
                            Progress& progress) {
  // The page's entries are read through the directory opened here, whatever its path names later.
  DirectoryOpening opened = run.files.openDirectory(request.directory);
  if (!opened.directory) return notWritten(request, files, std::move(opened.error));
  Directory& directory = *opened.directory;
  if (request.options.advanced.recursive) {
    if (run.batch == nullptr) return notWritten(request, files, "no batch to write the tree's pages with");
    const PageConfinement confined(run, files, request.directory);
    PageTree tree(directory, request, run);
    return tree.run(progress);
  }
  PageServices page{run, files, directory, progress};
  // A watch's page that has not changed is left alone; a run's single page is written as always.
  if (request.watched) return writeBatchedPage(request, PageExtras{}, page);
  return writeOnePage(request, PageExtras{}, page);
}

// The cache learns that the run is over however it ends.
class CacheRunEnd {
 public:
  explicit CacheRunEnd(StreamFactsCache* cache) : cache_(cache) {}
  ~CacheRunEnd() {
    if (cache_) cache_->endRun();
  }
  CacheRunEnd(const CacheRunEnd&) = delete;
  CacheRunEnd& operator=(const CacheRunEnd&) = delete;

 private:
  StreamFactsCache* cache_;
};

}  // namespace

GenerationResult generateIndexPage(const PageRequest& request, const RunServices& run, const PageFiles& files,
                                   Progress& progress) {
  const CacheRunEnd runEnd(run.streamFacts);
  try {
    return writePages(request, run, files, progress);
  } catch (const ReadingStopped& stopped) {
    // A page of rows that lost what they show must not replace a good one.
    return notWritten(request, files, stopped.what());
  } catch (const std::bad_alloc&) {
    // On the walk or on a thread gathering facts: the old page stays as when reading stops.
    return notWritten(request, files, "out of memory");
  } catch (...) {
    // The progress threw: the old page stays.
    abandonPage(files);
    throw;
  }
}

}  // namespace mp3tohtml
