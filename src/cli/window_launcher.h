#pragma once

namespace mp3tohtml {

// Replaces this process with mp3tohtml-gui: beside this program, then in the build tree's
// ../gui, then from PATH. Returns only when none could be started.
void startWindowProgram();

}  // namespace mp3tohtml
