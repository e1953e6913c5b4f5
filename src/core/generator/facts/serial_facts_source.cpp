/*
 * Gathers one entry's facts, and its row when the plan makes rows, inside each at() call on the
 * walk's own thread, overwriting the entry before.
 */
#include "generator/facts/serial_facts_source.h"

#include "generator/facts/cached_stream_facts.h"

namespace mp3tohtml {

SerialFactsSource::SerialFactsSource(Directory& directory, const FactsPlan& plan)
    : directory_(directory), names_(plan.names), wanted_(plan.wanted), plan_(plan),
      rows_(plan.rowMakers ? plan.rowMakers() : nullptr) {}

const FileFacts& SerialFactsSource::at(std::size_t index) {
  current_ =
      readEntryFacts(directory_, names_[index], wantedFor(wanted_, names_[index]), cacheFor(plan_, names_[index]));
  // Without a length, row_ still holds an earlier entry's row, so rowAt() counts only after facts
  // that have one.
  if (rows_ && current_.length) rows_->build(names_[index], current_, row_);
  return current_;
}

const RowBytes& SerialFactsSource::rowAt(std::size_t) { return row_; }

std::unique_ptr<FactsSource> makeSerialFactsSource(Directory& directory, const FactsPlan& plan) {
  return std::make_unique<SerialFactsSource>(directory, plan);
}

}  // namespace mp3tohtml
