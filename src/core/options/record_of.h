#pragma once

namespace mp3tohtml {

// The record that a pointer to one of its fields belongs to, so that a table of options names
// the field alone and finds the record (page options, advanced options, texts) that holds it.
template <typename Member>
struct RecordOf;
template <typename Record, typename Field>
struct RecordOf<Field Record::*> {
  using type = Record;
};

}  // namespace mp3tohtml
