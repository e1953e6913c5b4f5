#pragma once

#include "cli/command_line.h"
#include "generator/run/generate_index_page.h"

namespace mp3tohtml {

class Clock;
class WorkerPool;
struct CheckedTopDirectory;

enum ExitCode : int { kExitWritten = 0, kExitFailed = 1, kExitUsage = 2 };

// One generation run as the command line asks for it, on the calling thread and those of `pool`;
// prints the result line or the error. With `strictTop`, the top directory must still be the one
// checked. The run's result goes to `kept` too when given.
int runGenerationCommand(const CommandLine& line, Clock& clock, WorkerPool& pool,
                         const CheckedTopDirectory* strictTop = nullptr, GenerationResult* kept = nullptr);

}  // namespace mp3tohtml
