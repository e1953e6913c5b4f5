#pragma once

#include <memory>
#include <optional>
#include <string>

#include "generator/run/generate_index_page.h"
#include "generator/run/page_tree.h"
#include "ports/page_batch.h"

namespace mp3tohtml {

// What one page of a run is written through, beside its request.
struct PageServices {
  const RunServices& run;
  PageFiles files;
  Directory& directory;  // the page's own: its entries are read through it
  Progress& progress;    // the starting page's: a window's or a terminal's
};

// A page that was not written, and why: the run's failure.
GenerationResult failedPage(std::string pagePath, std::string reason);

// The page's files given up: the earlier page and playlist stay.
void abandonPage(const PageFiles& files);

// The files of a written page that changed, the playlist first: no page links a playlist that is
// not there.
CommitGroup changedFiles(const PageFiles& files);

// Puts the changed files of a written page in place through the batch; when that fails, so does
// the page.
void commitPage(PageBatch& batch, const PageFiles& files, GenerationResult& result);

// One page and its playlist: the classic page, or one page of a tree with what extras add. The
// earlier page and playlist are replaced only once both are complete; handing the page to the
// shell is the caller's.
GenerationResult writeOnePage(const PageRequest& request, const PageExtras& extras, PageServices& services);

// The same as a batch of its own when the services have a batch (see PageBatch): in place before
// anything written after it, and left alone when its bytes are those at its name already. Without
// a batch, as writeOnePage().
GenerationResult writeBatchedPage(const PageRequest& request, const PageExtras& extras, PageServices& services);

// The same in two steps, so that a tree's starting page is known to be writable before anything
// below it is written, and written last, once its extras are known.
class PageRun {
 public:
  PageRun(const PageRequest& request, PageServices& services);
  ~PageRun();
  PageRun(const PageRun&) = delete;
  PageRun& operator=(const PageRun&) = delete;

  // Checks the request and opens the page's files: nothing, or the run's failure.
  std::optional<GenerationResult> begin();
  // Writes and commits the page and its playlist; once, after a begin() that did not fail.
  GenerationResult finish(const PageExtras& extras);

 private:
  class Run;
  std::unique_ptr<Run> run_;
};

}  // namespace mp3tohtml
