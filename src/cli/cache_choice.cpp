/*
 * Settles whether a run gets a cache of stream facts and where it lives, before the cache object
 * is built. It also words the line printed when that cache cannot be used.
 */
#include "cli/cache_choice.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/sqlite/cache_location.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "text/visible_text.h"

namespace mp3tohtml {

std::unique_ptr<SqliteStreamFactsCache> chosenStreamFactsCache(const CommandLine& line,
                                                               std::function<void(const std::string&)> warn,
                                                               WorkerPool* pool) {
  // Tested first, so --no-cache wins even when --cache names a file as well.
  if (line.noCache) return nullptr;
  StreamFactsCacheSettings settings;
  if (!line.cache.empty()) {
    settings.path = line.cache;
    settings.chosen = true;
  } else if (std::optional<std::string> place =
                 defaultStreamFactsCachePath(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"))) {
    settings.path = std::move(*place);
    // Set for the default place alone; a path from --cache leaves makeDirectories as the settings
    // have it.
    settings.makeDirectories = true;
  } else {
    // No place is known: the caller gets null, and warn is not called.
    return nullptr;
  }
  settings.readerVersion = TaglibAudioReader::factsVersion();
  settings.warn = std::move(warn);
  settings.pool = pool;
  return std::make_unique<SqliteStreamFactsCache>(std::move(settings));
}

void printCacheWarning(std::string_view text) {
  std::fprintf(stderr, "mp3tohtml: cache not used: %s\n", visibleText(text).c_str());
}

}  // namespace mp3tohtml
