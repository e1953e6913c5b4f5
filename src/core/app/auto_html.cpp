/*
 * Generates the page for the window's current list and carries the outcome back into the window
 * state. While generateIndexPage works, RunTracker receives its progress calls, records what it
 * needs in a RunTrace and forwards each call to the window's own progress. Once the run has
 * returned, whether or not the page was written, showRunTrace copies the trace into the state and
 * the header readings.
 */
#include "app/auto_html.h"

#include "generator/layout/file_row.h"
#include "ports/messages.h"
#include "ports/shell.h"

namespace mp3tohtml {

void RunTracker::pageBegun() {
  trace_.stage = RunTrace::Stage::begun;
  shown_.pageBegun();
}

void RunTracker::pageOpened() {
  trace_.stage = RunTrace::Stage::pageOpened;
  shown_.pageOpened();
}

void RunTracker::reached(std::size_t index) {
  trace_.lastEntry = index;
  shown_.reached(index);
}

// Only the classic rows compare marked extensions and decode headers for their bitrates; the
// bitrates left are the last row's that read a header.
void RunTracker::rowWritten(std::string_view name, const FileFacts& file) {
  ++trace_.rows;
  if (options_.advanced.style == PageStyle::classic) {
    if (options_.bitrate && file.opened) trace_.header.take(decodeMp3Header(file.head));
    // Assigned at each classic row, so the last row's result is the one that remains.
    trace_.comparedExtension = comparedExtension(name, options_);
  }
  shown_.rowWritten(name, file);
}

void RunTracker::walked(std::size_t index, std::uint64_t rows) { shown_.walked(index, rows); }

GenerationResult runAutoHtml(AppState& state, const PageOptions& options, HeaderReadings& header,
                             const AutoHtmlServices& services, Progress& progress) {
  const PageRequest request{state.directory, state.listing.entries, options, state.texts, state.outputName};
  RunTracker tracker(progress, options);
  state.busy = true;
  GenerationResult result;
  try {
    result = generateIndexPage(request, services.run, services.files, tracker);
    if (result.written) {
      services.shell.openFile(result.pagePath);
    } else {
      services.messages.unexpectedError(result.error);
    }
  } catch (...) {
    // An exception also skips showRunTrace, so only busy is reset here before the exception goes
    // on to the caller.
    state.busy = false;
    throw;
  }
  state.busy = false;
  showRunTrace(state, header, tracker.trace());
  return result;
}

void showRunTrace(AppState& state, HeaderReadings& header, const RunTrace& trace) {
  if (trace.stage != RunTrace::Stage::notBegun) {
    state.directoryShown = state.directory;
    if (state.outputName.empty()) state.outputName = kDefaultPageName;
    state.indexCount = 1;
  }
  if (trace.stage == RunTrace::Stage::pageOpened) {
    state.indexCount = trace.rows == 0 ? std::nullopt : std::optional<std::uint64_t>(trace.rows);
  }
  // A run that reached no entry leaves the list's earlier current entry in place.
  if (trace.lastEntry) state.listing.current = static_cast<std::ptrdiff_t>(*trace.lastEntry);
  if (trace.comparedExtension >= 0) state.currentExtension = trace.comparedExtension;
  header.take(trace.header);
}

}  // namespace mp3tohtml
