/*
 * Runs the page generator on the window's state, then carries the run's trace back into that state
 * and the options.
 */
#include "app/auto_html.h"

namespace mp3tohtml {

GenerationResult runAutoHtml(AppState& state, PageOptions& options, HeaderReadings& header, GeneratorServices& services,
                             Progress& progress) {
  const PageRequest request{state.directory, state.listing.entries, options, state.texts, state.outputName};
  state.busy = true;
  GenerationResult result;
  try {
    result = generateIndexPage(request, services, progress);
  } catch (...) {
    // An exception leaves no result to show, so only busy is put back before it goes on.
    state.busy = false;
    throw;
  }
  state.busy = false;
  showRunTrace(state, options, header, result.trace);
  return result;
}

void showRunTrace(AppState& state, PageOptions& options, HeaderReadings& header, const RunTrace& trace) {
  if (trace.stage != RunTrace::Stage::notBegun) {
    state.directoryShown = state.directory;
    if (state.outputName.empty()) state.outputName = kDefaultPageName;
    state.indexCount = 1;
  }
  if (trace.stage == RunTrace::Stage::pageOpened) {
    // Replaces the 1 set above: 12 rows show 12, and 0 rows empty the box.
    state.indexCount = trace.rows == 0 ? std::nullopt : std::optional<std::uint64_t>(trace.rows);
  }
  // Without a last entry, or with a negative extension index, the earlier current one stays.
  if (trace.lastEntry) state.listing.current = static_cast<std::ptrdiff_t>(*trace.lastEntry);
  if (trace.comparedExtension >= 0) options.markedExtensions.current = trace.comparedExtension;
  header.take(trace.header);
}

}  // namespace mp3tohtml
