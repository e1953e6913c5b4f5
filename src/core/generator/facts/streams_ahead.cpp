/*
 * Decides from the options whether a page needs stream facts, and begins the fetch of those kept
 * for a directory before its page is made.
 */
#include "generator/facts/streams_ahead.h"

#include "options/page_options.h"
#include "ports/file_system.h"
#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

bool readsStreams(const PageOptions& options) {
  if (options.advanced.style == PageStyle::modern || options.advanced.playlist) return true;
  // Pop-ups take both options; without accurateInfo, neither they nor bitrate count below.
  const bool popups = options.javascript && options.id3Popup;
  return options.advanced.accurateInfo && (options.bitrate || popups);
}

std::unique_ptr<DirectoryFactsCache> fetchStreamsAhead(FileSystem& files, StreamFactsCache& cache,
                                                       std::string_view path) {
  DirectoryOpening opened;
  try {
    opened = files.openDirectory(path);
  } catch (const ReadingStopped&) {
    return nullptr;  // the run itself meets it, and tells
  }
  // A failed open that does not throw ends likewise in null, its error left unreported here.
  if (!opened.directory) return nullptr;
  std::unique_ptr<DirectoryFactsCache> kept = cache.directory(opened.directory->identity());
  kept->fetchAhead();
  return kept;
}

}  // namespace mp3tohtml
