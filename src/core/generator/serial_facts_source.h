#pragma once

#include "generator/facts_source.h"

namespace mp3tohtml {

// Reads each entry's facts when the walk asks for them.
class SerialFactsSource final : public FactsSource {
 public:
  SerialFactsSource(Directory& directory, const FactsPlan& plan);
  const FileFacts& at(std::size_t index) override;

 private:
  Directory& directory_;
  const NameList& names_;
  FactsWanted wanted_;
  StreamFactsCache* cache_;
  FileFacts current_;
};

}  // namespace mp3tohtml
