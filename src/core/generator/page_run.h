#pragma once

#include "generator/generate_index_page.h"
#include "generator/page_tree.h"

namespace mp3tohtml {

// One page and its playlist: the classic page, or one page of a tree with what extras add. The
// entries are read through `directory`, the page's own. The earlier page and playlist are
// replaced only once both are complete; handing the page to the shell is the caller's.
GenerationResult writeOnePage(AppState& state, PageOptions& options, modMP3Header& header, GeneratorServices& services,
                              GenerationObserver& observer, const PageExtras& extras, Directory& directory,
                              const FactsSourceFactory& makeFacts);

}  // namespace mp3tohtml
