#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app_state.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "options/page_options.h"

namespace mp3tohtml {

class Shell;
class Messages;

// What "Auto HTML" works through: the run's services, the starting page's files, and the desktop
// and the boxes of the window.
struct AutoHtmlServices {
  const RunServices& run;
  PageFiles files;
  Shell& shell;        // opens the written page
  Messages& messages;  // "Unexpected Error": why the page was not written
};

// How far the starting page of a run got and what it looked at last, as the window shows it after
// the run. The pages below it in a recursive run leave nothing here.
struct RunTrace {
  enum class Stage {
    notBegun,    // the directory could not be opened, or its tree planned
    begun,       // the page's run began, and stopped before its file was open
    pageOpened,  // the page file was open: rows counted from here on
  };
  Stage stage = Stage::notBegun;
  std::uint64_t rows = 0;                // rows written, also when the run failed after them
  std::optional<std::size_t> lastEntry;  // the last entry of the listing the walk reached
  int comparedExtension = -1;            // the marked extension the last row compared last; -1: none
  HeaderReadings header;                 // what the headers decoded for the bitrates left
};

// Gathers a run's trace from its progress, and hands the walk on to the window's progress.
class RunTracker final : public Progress {
 public:
  RunTracker(Progress& shown, const PageOptions& options) : shown_(shown), options_(options) {}

  void pageBegun() override;
  void pageOpened() override;
  void reached(std::size_t index) override;
  void rowWritten(std::string_view name, const FileFacts& file) override;
  void walked(std::size_t index, std::uint64_t rows) override;

  const RunTrace& trace() const { return trace_; }

 private:
  Progress& shown_;
  const PageOptions& options_;
  RunTrace trace_;
};

// "Auto HTML" as the main window runs it: the page of the state's list with the options in
// force, busy while it runs, then handed to the shell, or the reason it was not written shown.
// Afterwards the state shows what the run went through (see showRunTrace), also when it failed,
// and busy is off again on every path.
GenerationResult runAutoHtml(AppState& state, const PageOptions& options, HeaderReadings& header,
                             const AutoHtmlServices& services, Progress& progress);

// What the window shows after a run: the directory again, the output name (the default for an
// empty one), Index Count at 1 from the run's start and at the rows written (empty for none)
// once the page file was open, the last entry walked as the list's current one, the marked
// extension compared last as the current one, and the headers' readings.
void showRunTrace(AppState& state, HeaderReadings& header, const RunTrace& trace);

}  // namespace mp3tohtml
