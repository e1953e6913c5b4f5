#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/app_services.h"
#include "app/app_state.h"
#include "app/details_panel.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "options/page_options.h"

namespace mp3tohtml {

// The box after "Auto HTML" when no browser could be started to show the page written at path.
std::string pageNotShownText(std::string_view path);

// The state of one run of the windows and the commands of the main window, free of any toolkit:
// the windows call these and show what they leave.
class MainLogic {
 public:
  MainLogic(AppServices services, std::string homeDirectory);

  // Start-up at program start and again from the "Directory" menu item.
  void startup();
  // The start-up at program start when the program was given a directory (with its trailing "/").
  void startupIn(std::string_view directory);
  void chooseDirectoryAgain();
  void refresh();                       // "refresh"
  void fileClicked(std::size_t index);  // the list's click, by the user or by the program
  void play();                          // "Play/Open File"
  // "Auto HTML" (see runAutoHtml); the subdirectories a recursive run left alone or could not
  // write are noticed.
  GenerationResult autoHtml(Progress& progress);

  AppState& state() { return state_; }
  PageOptions& options() { return options_; }
  const DetailsPanel& panel() const { return panel_; }
  Shell& shell() { return services_.shell; }
  Messages& messages() { return services_.messages; }

 private:
  AppServices services_;
  std::string homeDirectory_;
  AppState state_;
  PageOptions options_;
  DetailsPanel panel_;
  HeaderReadings header_;  // one for the details panel and the runs, as each leaves it
};

}  // namespace mp3tohtml
