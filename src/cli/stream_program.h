#pragma once

namespace mp3tohtml {

// Carries on the run in mp3tohtml-stream with the same arguments: beside this program, then on
// PATH. Returns only when it cannot be started.
void execStreamProgram(char* argv[]);

}  // namespace mp3tohtml
