#pragma once

namespace mp3tohtml {

// Carries on the run in the mp3tohtml-stream beside this program, with the same arguments.
// Returns only when it cannot be started.
void execStreamProgram(char* argv[]);

}  // namespace mp3tohtml
