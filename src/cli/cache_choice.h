#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "platform/sqlite/sqlite_stream_facts_cache.h"

namespace mp3tohtml {

// The cache of stream facts the command line asks for: the file --cache names, else the default
// place; none with --no-cache, or when no place is known. Its one warning goes to `warn`; it
// fetches ahead on threads of `pool`.
std::unique_ptr<SqliteStreamFactsCache> chosenStreamFactsCache(const CommandLine& line,
                                                               std::function<void(const std::string&)> warn,
                                                               WorkerPool* pool);

// "mp3tohtml: cache not used: TEXT" on standard error.
void printCacheWarning(std::string_view text);

}  // namespace mp3tohtml
