#include "app/startup.h"

#include <cstdint>
#include <limits>

#include "ports/dialogs.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

// The directory's box mirrors every change into the box the user sees.
void setDirectory(AppState& state, std::string_view directory) {
  state.directory = directory;
  state.directoryShown = state.directory;
}

void appendStartupExtensions(MarkedExtensions& list) {
  for (const std::string_view text : kStartupExtensions)
    list.entries.push_back(MarkedExtension{std::string(text), false});
  // Positions 0 and 1 again at every start-up; the other entries keep their flags.
  for (std::size_t i = 0; i < 2 && i < list.entries.size(); ++i) list.entries[i].selected = true;
}

void chooseDirectory(AppState& state, Dialogs& dialogs, std::string_view homeDirectory) {
  std::int16_t attempt = 0;
  for (;;) {
    if (attempt < std::numeric_limits<std::int16_t>::max()) ++attempt;
    // The user's own directory: the program's would be /usr/bin once installed.
    if (!state.startupDone && attempt == 2) {
      state.listing.directory = homeDirectory;
      setDirectory(state, homeDirectory);
      return;
    }
    const std::optional<ChosenFile> chosen = dialogs.chooseFileInDirectory();
    if (!chosen) continue;
    // The chosen file's directory with its trailing "/": the full name minus the name itself.
    const std::size_t nameLength = chosen->fileName.size() <= chosen->fullName.size() ? chosen->fileName.size() : 0;
    setDirectory(state, std::string_view(chosen->fullName).substr(0, chosen->fullName.size() - nameLength));
    return;
  }
}

// Before the directory is chosen: the default texts, five more extensions.
void beginStartup(AppState& state, PageOptions& options) {
  state.texts = PageTexts{};
  appendStartupExtensions(options.markedExtensions);
}

void finishStartup(AppState& state, FileSystem& files) {
  state.startupDone = true;
  state.listing.directory = state.directory;
  rereadFileList(state.listing, files);
}

}  // namespace

void rereadFileList(FileList& list, FileSystem& files) {
  try {
    list.entries = listFilesIn(files, list.directory).names;
  } catch (const ReadingStopped&) {
    list.entries.clear();  // as any listing that fails
  }
  list.current = -1;
}

void runStartup(AppState& state, PageOptions& options, Dialogs& dialogs, FileSystem& files,
                std::string_view homeDirectory) {
  beginStartup(state, options);
  chooseDirectory(state, dialogs, homeDirectory);
  finishStartup(state, files);
}

void runStartupIn(AppState& state, PageOptions& options, FileSystem& files, std::string_view directory) {
  beginStartup(state, options);
  setDirectory(state, directory);
  finishStartup(state, files);
}

void refreshFileList(AppState& state, FileSystem& files) {
  state.directoryShown = state.directory;
  rereadFileList(state.listing, files);
}

}  // namespace mp3tohtml
