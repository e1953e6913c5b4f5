#pragma once

#include <cstdint>
#include <string_view>

#include "ports/file_system.h"

namespace mp3tohtml {

class DirectoryFactsCache;

// A stamp proves what a file holds only once both its times are at least 2 s older than the
// moment it was taken: a file written again within one timestamp tick (2 s on FAT) keeps its
// stamp, so a younger one may still change without showing it.
inline constexpr std::int64_t kSettledNs = 2'000'000'000;

bool stampIsSettled(const FileStamp& stamp, std::int64_t takenAtNs);

// The facts of one entry as directory.readFacts reads them. With a cache, a readable file whose
// settled stamp it knows (with its stream, when one is wanted) is only measured, its bytes and
// stream taken from the cache; a file opened and read whole with a settled stamp is kept in it.
// The facts are the same either way.
FileFacts readEntryFacts(Directory& directory, std::string_view name, FactsWanted wanted, DirectoryFactsCache* cache);

}  // namespace mp3tohtml
