#include "generator/facts/cached_stream_facts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

namespace {

// The facts without the stamp, and with only the bytes wanted, as a read of only those gives them.
FileFacts asWanted(FileFacts facts, FactsWanted wanted) {
  if (!wanted.head) {
    facts.head = {};
    facts.headCount = 0;
  }
  if (!wanted.tail) {
    facts.tail = {};
    facts.tailCount = 0;
  }
  facts.stamp.reset();
  facts.stampedAtNs = 0;
  return facts;
}

// Read whole: the head, unless a read of it failed the tail, and the stream when it was wanted.
bool readWhole(const FileFacts& facts, bool streamWanted) {
  return facts.opened && facts.length && (facts.audio || !streamWanted) &&
         facts.tailCount == (*facts.length >= facts.tail.size() ? facts.tail.size() : 0);
}

bool startsWithTagId(const std::array<std::uint8_t, 128>& tail, std::size_t count) {
  return count == tail.size() && tail[0] == 'T' && tail[1] == 'A' && tail[2] == 'G';
}

}  // namespace

bool stampIsSettled(const FileStamp& stamp, std::int64_t takenAtNs) {
  const std::int64_t settledBy = takenAtNs - kSettledNs;
  return stamp.mtimeNs <= settledBy && stamp.ctimeNs <= settledBy;
}

FileFacts readEntryFacts(Directory& directory, std::string_view name, FactsWanted wanted, DirectoryFactsCache* cache) {
  // Nothing to open the file for: it is only measured.
  if (cache == nullptr || (!wanted.head && !wanted.tail && !wanted.audio)) return directory.readFacts(name, wanted);
  // Measured, and asked whether it may be read, without opening it: what may not be read shows
  // nothing of its bytes or stream on the page whatever an earlier run of another user read.
  FactsWanted probing;
  probing.stamp = true;
  FileFacts probed = directory.readFacts(name, probing);
  if (!probed.length) return asWanted(std::move(probed), wanted);  // gone, or not a file of ours
  if (probed.opened && probed.stamp && stampIsSettled(*probed.stamp, probed.stampedAtNs)) {
    // The stamp changes with every write, chmod and chown of the file: it reads as it did.
    std::optional<KeptFacts> kept = cache->find(*probed.stamp);
    if (kept && (kept->audio || !wanted.audio)) {
      probed.head = kept->head;
      probed.headCount = kept->headCount;
      probed.tail = kept->tail;
      probed.tailCount = kept->tailCount;
      if (wanted.audio) probed.audio = std::move(kept->audio);
      return asWanted(std::move(probed), wanted);
    }
  }
  // Read whole through one open, whatever this run shows of it, so that what is kept serves any
  // later run, and comes from the very file its stamp is of.
  FactsWanted whole = wanted;
  whole.head = true;
  whole.tail = true;
  whole.stamp = true;
  FileFacts read = directory.readFacts(name, whole);
  if (readWhole(read, wanted.audio) && read.stamp && stampIsSettled(*read.stamp, read.stampedAtNs)) {
    KeptFacts kept{read.head, read.headCount, read.tail, read.tailCount, read.audio};
    // No page reads last bytes that are no ID3v1 tag: kept as zeros, which a fetch of a large
    // directory holds in two bytes.
    if (!startsWithTagId(kept.tail, kept.tailCount)) kept.tail = {};
    cache->store(*read.stamp, kept);
  }
  return asWanted(std::move(read), wanted);
}

}  // namespace mp3tohtml
