#pragma once

namespace mp3tohtml {

// Replaces this process with the mp3tohtml-gui beside this program, or else the build tree's
// ../gui one. Returns only when neither could be started.
void startWindowProgram();

}  // namespace mp3tohtml
