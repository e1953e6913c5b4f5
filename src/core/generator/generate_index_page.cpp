#include "generator/generate_index_page.h"

#include <new>

#include "generator/page_confinement.h"
#include "generator/page_run.h"
#include "generator/page_tree.h"
#include "ports/file_system.h"
#include "ports/page_file.h"
#include "ports/shell.h"
#include "ports/silent_services.h"
#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

namespace {

// The run's failure before anything was written: the old page stays, the message box tells.
GenerationResult notWritten(const PageRequest& request, GeneratorServices& services, std::string reason) {
  services.page.abandon();
  if (services.playlist) services.playlist->abandon();
  services.messages.unexpectedError(reason);
  GenerationResult result;
  result.pagePath = joinPath(request.directory, request.outputName.empty() ? kDefaultPageName : request.outputName);
  result.error = std::move(reason);
  return result;
}

GenerationResult writePages(const PageRequest& request, GeneratorServices& services, Progress& progress) {
  // The page's entries are read through the directory opened here, whatever its path names later.
  DirectoryOpening opened = services.files.openDirectory(request.directory);
  if (!opened.directory) return notWritten(request, services, std::move(opened.error));
  Directory& directory = *opened.directory;
  if (request.options.advanced.recursive) {
    if (services.batch == nullptr) return notWritten(request, services, "no batch to write the tree's pages with");
    const PageConfinement confined(services, request.directory);
    PageTree tree(directory, request, services);
    return tree.run(progress);
  }
  PageServices page{services, directory, progress};
  // A watch's page that has not changed is left alone; a run's single page is written as always.
  if (request.watched) return writeBatchedPage(request, PageExtras{}, page);
  return writeOnePage(request, PageExtras{}, page);
}

GenerationResult tryPages(const PageRequest& request, GeneratorServices& services, Progress& progress) {
  try {
    GenerationResult result = writePages(request, services, progress);
    if (result.written) services.shell.openFile(result.pagePath);
    return result;
  } catch (const ReadingStopped& stopped) {
    // A page of rows that lost what they show must not replace a good one.
    return notWritten(request, services, stopped.what());
  } catch (const std::bad_alloc&) {
    // On the walk or on a thread gathering facts: the old page stays as when reading stops.
    return notWritten(request, services, "out of memory");
  } catch (...) {
    // The progress threw: the old page stays.
    services.page.abandon();
    if (services.playlist) services.playlist->abandon();
    throw;
  }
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

GenerationResult generateIndexPage(const PageRequest& request, GeneratorServices& services, Progress& progress) {
  const CacheRunEnd runEnd(services.streamFacts);
  return tryPages(request, services, progress);
}

}  // namespace mp3tohtml
