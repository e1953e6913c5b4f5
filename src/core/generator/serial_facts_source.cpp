#include "generator/serial_facts_source.h"

namespace mp3tohtml {

SerialFactsSource::SerialFactsSource(FileSystem& files, const FactsPlan& plan)
    : files_(files), directory_(plan.directory), names_(plan.names), wanted_(plan.wanted) {}

const FileFacts& SerialFactsSource::at(std::size_t index) {
  current_ = files_.readFacts(directory_, names_[index], wantedFor(wanted_, names_[index]));
  return current_;
}

std::unique_ptr<FactsSource> makeSerialFactsSource(FileSystem& files, const FactsPlan& plan) {
  return std::make_unique<SerialFactsSource>(files, plan);
}

}  // namespace mp3tohtml
