#pragma once

#include "cli/command_line.h"

namespace mp3tohtml {

class Clock;

// --watch: the directory watched, a normal run, then its pages kept current until a signal
// stops it (exit 0) or the directory goes (exit 1).
int runWatchCommand(const CommandLine& line, Clock& clock, unsigned cpus);

}  // namespace mp3tohtml
