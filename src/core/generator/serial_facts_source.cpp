/*
 * Facts are read on the calling thread, one entry per request, with nothing gathered ahead or kept
 * beyond the latest.
 */
#include "generator/serial_facts_source.h"

#include "generator/cached_stream_facts.h"

namespace mp3tohtml {

SerialFactsSource::SerialFactsSource(Directory& directory, const FactsPlan& plan)
    : directory_(directory), names_(plan.names), wanted_(plan.wanted), cache_(plan.cache) {}

// The reference returned is to current_, which the next call overwrites.
const FileFacts& SerialFactsSource::at(std::size_t index) {
  current_ = readEntryFacts(directory_, names_[index], wantedFor(wanted_, names_[index]), cache_);
  return current_;
}

std::unique_ptr<FactsSource> makeSerialFactsSource(Directory& directory, const FactsPlan& plan) {
  return std::make_unique<SerialFactsSource>(directory, plan);
}

}  // namespace mp3tohtml
