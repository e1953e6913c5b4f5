#pragma once

#include "app/app_state.h"

namespace mp3tohtml {

class Shell;

// "Play/Open File": the selected file to the desktop's default application. With no entry
// selected nothing is opened.
void playSelectedFile(AppState& state, Shell& shell);

}  // namespace mp3tohtml
