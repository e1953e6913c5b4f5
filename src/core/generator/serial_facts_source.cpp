#include "generator/serial_facts_source.h"

namespace mp3tohtml {

SerialFactsSource::SerialFactsSource(Directory& directory, const FactsPlan& plan)
    : directory_(directory), names_(plan.names), wanted_(plan.wanted) {}

const FileFacts& SerialFactsSource::at(std::size_t index) {
  current_ = directory_.readFacts(names_[index], wantedFor(wanted_, names_[index]));
  return current_;
}

std::unique_ptr<FactsSource> makeSerialFactsSource(Directory& directory, const FactsPlan& plan) {
  return std::make_unique<SerialFactsSource>(directory, plan);
}

}  // namespace mp3tohtml
