#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "generator/layout/file_row.h"
#include "generator/row_bytes.h"
#include "listing/name_list.h"
#include "ports/file_system.h"

namespace mp3tohtml {

class DirectoryFactsCache;

// What a run will ask of the files, known before the walk starts, so a source may fetch ahead.
struct FactsPlan {
  const NameList& names;
  FactsWanted wanted;
  bool skipPartial = false;              // entries that isSkippedEntry() leaves out are never asked for
  DirectoryFactsCache* cache = nullptr;  // what the directory's files were read as before; none: all are read
  // Each entry's row is built beside its facts, by a maker of the thread that gathered them; none:
  // no row is built.
  std::function<std::unique_ptr<RowMaker>()> rowMakers{};
  // The files the run itself replaces (its page, its playlist): read, never kept in the cache,
  // where each run would add one more.
  std::function<bool(std::string_view)> ownFile{};
};

// The cache an entry is read through: none for the run's own files.
inline DirectoryFactsCache* cacheFor(const FactsPlan& plan, std::string_view name) {
  return plan.ownFile && plan.ownFile(name) ? nullptr : plan.cache;
}

// The facts of the list's entries, handed to the walk in list order.
class FactsSource {
 public:
  virtual ~FactsSource() = default;
  // The facts of entry `index`. The walk asks once for every entry it does not skip, with
  // increasing indexes; the reference holds until the next call.
  virtual const FileFacts& at(std::size_t index) = 0;
  // The row built beside the facts that at(index) just returned, when they hold a length.
  virtual const RowBytes& rowAt(std::size_t index) = 0;
};

// A source reads the entries of the directory it is handed.
using FactsSourceFactory = std::function<std::unique_ptr<FactsSource>(Directory&, const FactsPlan&)>;

// One entry at a time, on the calling thread.
std::unique_ptr<FactsSource> makeSerialFactsSource(Directory& directory, const FactsPlan& plan);

// What is read of one entry: the plan's wants, the full stream read for MP3 names only (a decoder
// would scan any other file through for frames that are not there).
inline FactsWanted wantedFor(FactsWanted wanted, std::string_view name) {
  const bool named = wanted.audioNames == AudioNames::mp3Extension ? hasMp3Extension(name) : isMp3Name(name);
  wanted.audio = wanted.audio && named;
  return wanted;
}

// Names starting with "_" or "&" (partial downloads) get no row when the option is on.
inline bool isSkippedEntry(std::string_view name, bool skipPartial) {
  return skipPartial && !name.empty() && (name.front() == '_' || name.front() == '&');
}

}  // namespace mp3tohtml
