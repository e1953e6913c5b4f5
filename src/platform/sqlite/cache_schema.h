#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/sqlite/cache_failure.h"
#include "platform/sqlite/fetched_entries.h"
#include "platform/sqlite/sqlite_database.h"
#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

// The file that db opened made a cache of this version in write-ahead-log mode: an empty one or
// one of an older version is made again, one of another program or of a later version is left.
std::optional<CacheFailure> readySchema(SqliteDatabase& db);

// The number that entries name a reader's version by, given it when it is new.
std::variant<std::int64_t, CacheFailure> readerNumber(SqliteDatabase& db, std::string_view version);

// The day as an entry keeps it: days since 1970.
std::int64_t daysSince1970();

// A file's key in its directory's entries, and the last key a part may hold.
FileKey keyOf(const FileStamp& stamp);
FileKey endOfPart(std::int64_t part);
EntryStamp entryStampOf(const FileStamp& stamp);

// The place's columns from `first` on: the directory's identity, then the file's key.
void bindPlace(SqliteStatement& statement, int first, const DirectoryIdentity& where, const FileStamp& stamp);
// The place, the file's stamp and the reader: the ten columns that find an entry.
void bindKey(SqliteStatement& statement, const DirectoryIdentity& where, const FileStamp& stamp, std::int64_t reader);
void bindFileKey(SqliteStatement& statement, int first, const FileKey& key);

}  // namespace mp3tohtml
