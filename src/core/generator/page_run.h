#pragma once

#include "generator/generate_index_page.h"
#include "generator/page_tree.h"

namespace mp3tohtml {

// What one page of a run is written through, beside its request.
struct PageServices {
  GeneratorServices& run;
  Directory& directory;  // the page's own: its entries are read through it
  Progress& progress;
  RunTrace& trace;
};

// One page and its playlist: the classic page, or one page of a tree with what extras add. The
// earlier page and playlist are replaced only once both are complete; handing the page to the
// shell is the caller's.
GenerationResult writeOnePage(const PageRequest& request, const PageExtras& extras, PageServices& services);

}  // namespace mp3tohtml
