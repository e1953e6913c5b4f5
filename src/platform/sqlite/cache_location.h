#pragma once

#include <optional>
#include <string>

namespace mp3tohtml {

// Where the cache of stream facts lives when no place is given: $XDG_CACHE_HOME/mp3tohtml/, else
// $HOME/.cache/mp3tohtml/, as facts.sqlite3. A relative XDG_CACHE_HOME counts as unset, as the
// XDG base directory rules say. Nothing when neither names a place (a bare service): no cache.
// Either argument may be null.
std::optional<std::string> defaultStreamFactsCachePath(const char* xdgCacheHome, const char* home);

}  // namespace mp3tohtml
