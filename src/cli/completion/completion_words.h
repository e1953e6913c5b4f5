#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

namespace mp3tohtml {

// What a shell offers for one option of the table: its names as typed ("-o", "--output"; a flag
// pair's "--no-x" is another entry of its own), and what its help says of it.
struct CompletedOption {
  const CommandLineOption* option = nullptr;
  bool twin = false;        // the "--no-x" of a flag pair
  std::string longName;     // "output", "no-css"
  std::string description;  // one line, without the default
  bool takesValue() const;  // a choice or a text
  // A text whose value the help calls FILE is a path: the shells offer file names for it.
  bool namesFile() const;
};

// Every option of the table, in the help's order, each twin after its flag.
std::vector<CompletedOption> completedOptions();

// Whether the text may stand unquoted in every shell's script: letters, digits, "-", "_", ".".
bool isPlainWord(std::string_view text);

}  // namespace mp3tohtml
