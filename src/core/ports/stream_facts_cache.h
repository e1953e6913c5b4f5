#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "metadata/audio_facts.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// What a run read of a file: the first and last bytes the classic readings take and, for a file
// whose stream was read, the stream's facts, so that a file the cache knows need not be opened.
struct KeptFacts {
  std::array<std::uint8_t, 4> head{};
  std::size_t headCount = 0;
  std::array<std::uint8_t, 128> tail{};
  std::size_t tailCount = 0;        // 0 for a file shorter than the tail
  std::optional<AudioFacts> audio;  // none: the stream was not read (not an MP3 by the run's rule)
};

// What the files of one directory were read as in earlier runs, each kept under the stamp of the
// file it was read from (and the reader that read it, which the cache knows itself). find and
// store are called from several threads at once.
class DirectoryFactsCache {
 public:
  virtual ~DirectoryFactsCache() = default;

  // The facts kept for a file of this stamp; nothing when there are none.
  virtual std::optional<KeptFacts> find(const FileStamp& stamp) = 0;
  // Keeps what a file of this stamp was read as.
  virtual void store(const FileStamp& stamp, const KeptFacts& facts) = 0;
  // The files will be asked for soon: what is kept of them may be fetched from now on, on threads
  // of the cache's own.
  virtual void fetchAhead() {}
};

// What files were read as in earlier runs, by the directory they were read in, so that a
// directory's entries come in one fetch. A cache that cannot be used finds nothing and keeps
// nothing: the run reads every file, and its pages are the same.
class StreamFactsCache {
 public:
  virtual ~StreamFactsCache() = default;

  // What is kept of the files of the directory of this identity, for the time its entries are
  // read; what was fetched of it goes with the last handle on it.
  virtual std::unique_ptr<DirectoryFactsCache> directory(const DirectoryIdentity& where) = 0;
  // The run is over: what it stored and found is made lasting, and entries long unseen go.
  virtual void endRun() noexcept = 0;
  // Whether `name` in the directory of this identity is a file of the cache's own (what it is
  // kept in, and what its store keeps beside it), which no page that leaves out its own files
  // lists: it changes with every run.
  virtual bool isOwnFile(const DirectoryIdentity& /*directory*/, std::string_view /*name*/) const { return false; }
};

}  // namespace mp3tohtml
