#include "app/main_logic.h"

#include <optional>
#include <utility>

#include "app/auto_html.h"
#include "app/play_file.h"
#include "app/startup.h"
#include "generator/facts/threaded_facts_source.h"
#include "ports/messages.h"
#include "ports/shell.h"
#include "text/shown_text.h"
#include "text/visible_text.h"

namespace mp3tohtml {

namespace {

// A newline in a directory's name must not read as a second report; the box shows names as the
// windows do, and controls as the terminal does.
std::string oneReportALine(const std::vector<std::string>& reports) {
  std::string text;
  for (const std::string& report : reports) {
    if (!text.empty()) text += '\n';
    text += visibleText(shownText(report));
  }
  return text;
}

// The run's reasons as the command line prints them: a name in a path cannot break the box's
// text or reorder it.
class VisibleReasons final : public Messages {
 public:
  explicit VisibleReasons(Messages& shown) : shown_(shown) {}
  void unexpectedError(std::string_view reason) override { shown_.unexpectedError(visibleText(reason)); }
  void notice(std::string_view text) override { shown_.notice(text); }

 private:
  Messages& shown_;
};

// The run's opening of its page, told afterwards: the page is shown by the browser, or a box says
// where it was written.
class PageOpening final : public Shell {
 public:
  explicit PageOpening(Shell& desktop) : desktop_(desktop) {}
  bool openFile(std::string_view path) override {
    const bool started = desktop_.openFile(path);
    if (!started) notShown_ = path;
    return started;
  }
  void openUrl(std::string_view url) override { desktop_.openUrl(url); }
  const std::optional<std::string>& notShown() const { return notShown_; }

 private:
  Shell& desktop_;
  std::optional<std::string> notShown_;
};

}  // namespace

std::string pageNotShownText(std::string_view path) {
  return "The page was written to " + visibleText(shownText(path)) +
         ", but no web browser could be started to show it.";
}

MainLogic::MainLogic(AppServices services, std::string homeDirectory)
    : services_(services), homeDirectory_(std::move(homeDirectory)) {}

void MainLogic::startup() { runStartup(state_, options_, services_.dialogs, services_.files, homeDirectory_); }

void MainLogic::startupIn(std::string_view directory) { runStartupIn(state_, options_, services_.files, directory); }

void MainLogic::chooseDirectoryAgain() {
  state_.directoryShown = state_.directory;
  startup();
}

void MainLogic::refresh() { refreshFileList(state_, services_.files); }

void MainLogic::fileClicked(std::size_t index) {
  showFileDetails(state_, panel_, options_, header_, services_.files, index);
}

void MainLogic::play() { playSelectedFile(state_, services_.shell); }

GenerationResult MainLogic::autoHtml(Progress& progress) {
  // The command line's pool of threads gathers the entries' facts; the page is the same either way.
  const FactsSourceFactory facts = factsSourceFor(services_.pool);
  VisibleReasons messages(services_.messages);
  PageOpening opening(services_.shell);
  const RunServices run{services_.files,       services_.clock, facts,
                        services_.streamFacts, services_.batch, services_.pool ? services_.pool->working() + 1 : 1,
                        services_.pool};
  const AutoHtmlServices autoHtml{run, PageFiles{services_.page, services_.playlist}, opening, messages};
  GenerationResult result = runAutoHtml(state_, options_, header_, autoHtml, progress);
  // What a recursive run left alone or could not write, in one box once the run is over.
  if (!result.reports.empty()) services_.messages.notice(oneReportALine(result.reports));
  if (opening.notShown()) services_.messages.notice(pageNotShownText(*opening.notShown()));
  return result;
}

}  // namespace mp3tohtml
