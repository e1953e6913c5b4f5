/*
 * Flattens the sections of the option table into the one list that the script writers walk, and
 * tells them what may follow each entry. Entries point at the table's options instead of copying
 * them, so the table must outlive the list.
 */
#include "cli/completion/completion_words.h"

namespace mp3tohtml {

bool CompletedOption::takesValue() const {
  return !twin && (option->kind == OptionKind::choice || option->kind == OptionKind::text);
}

bool CompletedOption::namesFile() const {
  // The match is exact: an argument renamed in the table to anything but FILE loses its file names
  // in the shells.
  return takesValue() && option->kind == OptionKind::text && option->argument == "FILE";
}

std::vector<CompletedOption> completedOptions() {
  std::vector<CompletedOption> options;
  for (const OptionSection& section : kOptionSections) {
    for (const CommandLineOption& option : section.options) {
      std::string description(option.help);
      if (description.empty()) {
        // A choice's help is its default alone: its name says what it sets ("hover colour").
        description = option.name.longName;
        for (char& c : description) {
          if (c == '-') c = ' ';
        }
      }
      options.push_back({&option, false, std::string(option.name.longName), description});
      if (option.kind == OptionKind::flagPair) {
        // Both entries share one option, letter included, so users of the list must test twin
        // before offering the letter.
        options.push_back({&option, true, "no-" + std::string(option.name.longName), "turn off: " + description});
      }
    }
  }
  return options;
}

bool isPlainWord(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

}  // namespace mp3tohtml
