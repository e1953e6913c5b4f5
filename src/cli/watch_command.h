#pragma once

#include "cli/command_line.h"

namespace mp3tohtml {

class Clock;
class WorkerPool;
struct CheckedTopDirectory;

// --watch: the directory watched, a normal run, then its pages kept current until a signal
// stops it (exit 0) or the directory goes (exit 1). With `strictTop`, the top directory must
// still be the one checked.
int runWatchCommand(const CommandLine& line, Clock& clock, WorkerPool& pool,
                    const CheckedTopDirectory* strictTop = nullptr);

}  // namespace mp3tohtml
