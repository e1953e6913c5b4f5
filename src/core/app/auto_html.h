#pragma once

#include "app/app_state.h"
#include "generator/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "options/page_options.h"

namespace mp3tohtml {

// "Auto HTML" as the main window runs it: the page of the state's list with the options in
// force, busy while it runs; afterwards the state shows what the run went through (see
// showRunTrace), also when it failed, and busy is off again on every path.
GenerationResult runAutoHtml(AppState& state, PageOptions& options, HeaderReadings& header, GeneratorServices& services,
                             Progress& progress);

// What the window shows after a run: the directory again, the output name (the default for an
// empty one), Index Count at 1 from the run's start and at the rows written (empty for none)
// once the page file was open, the last entry walked as the list's current one, the marked
// extension compared last as the options' current one, and the headers' readings.
void showRunTrace(AppState& state, PageOptions& options, HeaderReadings& header, const RunTrace& trace);

}  // namespace mp3tohtml
