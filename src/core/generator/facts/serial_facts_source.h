#pragma once

#include "generator/facts/facts_source.h"

namespace mp3tohtml {

// Reads each entry's facts when the walk asks for them.
class SerialFactsSource final : public FactsSource {
 public:
  SerialFactsSource(Directory& directory, const FactsPlan& plan);
  const FileFacts& at(std::size_t index) override;
  const RowBytes& rowAt(std::size_t index) override;

 private:
  Directory& directory_;
  const NameList& names_;
  FactsWanted wanted_;
  const FactsPlan& plan_;
  std::unique_ptr<RowMaker> rows_;
  FileFacts current_;
  RowBytes row_;
};

}  // namespace mp3tohtml
