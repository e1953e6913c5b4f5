#include "generator/cached_stream_facts.h"

#include <optional>
#include <utility>

#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

namespace {

// The facts without the stamp, as a read that did not ask for one gives them.
FileFacts unstamped(FileFacts facts) {
  facts.stamp.reset();
  facts.stampedAtNs = 0;
  return facts;
}

}  // namespace

bool stampIsSettled(const FileStamp& stamp, std::int64_t takenAtNs) {
  const std::int64_t settledBy = takenAtNs - kSettledNs;
  return stamp.mtimeNs <= settledBy && stamp.ctimeNs <= settledBy;
}

FileFacts readEntryFacts(Directory& directory, std::string_view name, FactsWanted wanted, StreamFactsCache* cache) {
  if (cache == nullptr || !wanted.audio) return directory.readFacts(name, wanted);
  // The file is opened all the same: what may not be read has no stream on the page, whatever an
  // earlier run of another user read, and the classic readings are the file's own bytes.
  FactsWanted opening = wanted;
  opening.audio = false;
  opening.stamp = true;
  FileFacts facts = directory.readFacts(name, opening);
  if (!facts.opened) return unstamped(std::move(facts));  // gone, or not ours to read: no stream either
  if (facts.stamp && stampIsSettled(*facts.stamp, facts.stampedAtNs)) {
    // The stamp changes with every write, chmod and chown of the file: it reads as it did.
    if (std::optional<AudioFacts> kept = cache->find(*facts.stamp)) {
      facts.audio = std::move(kept);
      return unstamped(std::move(facts));
    }
  }
  // Read again with the stream, so that what is kept comes from the very file its stamp is of.
  wanted.stamp = true;
  FileFacts read = directory.readFacts(name, wanted);
  if (read.opened && read.audio && read.stamp && stampIsSettled(*read.stamp, read.stampedAtNs)) {
    cache->store(*read.stamp, *read.audio);
  }
  return unstamped(std::move(read));
}

}  // namespace mp3tohtml
