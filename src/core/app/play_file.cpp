#include "app/play_file.h"

#include "ports/file_system.h"
#include "ports/shell.h"

namespace mp3tohtml {

void playSelectedFile(AppState& state, Shell& shell) {
  state.displayed = state.txtpath;
  const FileList& list = state.File1;
  if (list.current < 0 || static_cast<std::size_t>(list.current) >= list.entries.size()) return;
  shell.openFile(joinPath(state.txtpath, list.entries[static_cast<std::size_t>(list.current)]));
}

}  // namespace mp3tohtml
