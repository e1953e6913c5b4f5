#pragma once

#include <optional>

#include "metadata/audio_facts.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// What files were read as in earlier runs, each kept under the stamp of the file it was read
// from (and the reader that read it, which the cache knows itself). A cache that cannot be used
// finds nothing and keeps nothing: the run reads every stream, and its pages are the same.
// find and store are called from several threads at once.
class StreamFactsCache {
 public:
  virtual ~StreamFactsCache() = default;

  // The facts kept for a file of this stamp; nothing when there are none.
  virtual std::optional<AudioFacts> find(const FileStamp& stamp) = 0;
  // Keeps what a file of this stamp was read as.
  virtual void store(const FileStamp& stamp, const AudioFacts& facts) = 0;
  // The run is over: what it stored and found is made lasting, and entries long unseen go.
  virtual void endRun() noexcept = 0;
};

}  // namespace mp3tohtml
