#pragma once

#include <sys/types.h>

namespace mp3tohtml {

// For a child just forked, before it exits: makes it a session of its own with our descriptor
// limit put back and no signal blocked, then starts argv[0] (looked up on PATH) with argv,
// standard input and output on /dev/null. posix_spawnp's result: 0 once it runs.
int spawnInOwnSession(pid_t& started, char* const* argv);

}  // namespace mp3tohtml
