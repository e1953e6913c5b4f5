#pragma once

// The windows' controls by role, as the windows find them: through the control table. Only the
// table test of control_names_test.cpp spells their objectNames.

#include <QString>
#include <array>
#include <cstdlib>
#include <string_view>

#include "ui/control_builder.h"
#include "ui/control_table.h"

namespace mp3tohtml::testing {

template <class Record, std::size_t N>
QString flagIn(const std::array<FlagControl<Record>, N>& table, bool Record::*field) {
  for (const FlagControl<Record>& flag : table) {
    if (flag.field == field) return qtText(flag.name);
  }
  std::abort();  // a flag no window shows
}

template <class Record, std::size_t N>
QString textIn(const std::array<TextControl<Record>, N>& table, std::string Record::*field) {
  for (const TextControl<Record>& box : table) {
    if (box.field == field) return qtText(box.name);
  }
  std::abort();
}

// The check box of an option, of the options window or of the advanced one.
inline QString flagOf(bool PageOptions::*field) { return flagIn(kOptionFlags, field); }
inline QString flagOf(bool AdvancedOptions::*field) { return flagIn(kAdvancedFlags, field); }

// The option button that stores `value` in `field`: the one that turns the field to it from any
// other value.
template <class Record, std::size_t N, class Value>
QString choiceIn(const std::array<ChoiceControl<Record>, N>& table, Value Record::*field, Value value) {
  Record other{};
  other.*field = static_cast<Value>(static_cast<int>(value) == 0 ? 1 : 0);
  for (const ChoiceControl<Record>& choice : table) {
    Record record = other;
    choice.turnOn(record);
    if (record.*field == value) return qtText(choice.name);
  }
  std::abort();
}

template <class Value>
QString choiceOf(Value PageOptions::*field, Value value) {
  return choiceIn(kOptionChoices, field, value);
}
inline QString choiceOf(PageStyle AdvancedOptions::*field, PageStyle value) {
  return choiceIn(kPageStyleChoices, field, value);
}

inline QString named(std::string_view name) { return qtText(name); }

}  // namespace mp3tohtml::testing
