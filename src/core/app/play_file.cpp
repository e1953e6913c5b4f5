/*
 * Opens the list's current entry through the shell, after copying the directory into the shown
 * text even when nothing is selected.
 */
#include "app/play_file.h"

#include "ports/file_system.h"
#include "ports/shell.h"

namespace mp3tohtml {

void playSelectedFile(AppState& state, Shell& shell) {
  state.directoryShown = state.directory;
  const FileList& list = state.listing;
  if (list.current < 0 || static_cast<std::size_t>(list.current) >= list.entries.size()) return;
  shell.openFile(joinPath(state.directory, list.entries[static_cast<std::size_t>(list.current)]));
}

}  // namespace mp3tohtml
