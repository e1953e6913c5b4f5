/*
 * Parses argv into a CommandLine. GetoptTable translates the program's option table into the
 * arrays getopt_long wants, and Parser runs the scan, maps each returned code back to its table
 * entry and lets that entry write to the line. The first error or command ends the scan, and
 * errors are recorded in the line, not thrown or printed. The scan works on getopt's global
 * variables, so two parses must not run at the same time.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <getopt.h>

#include "app/startup.h"
#include "cli/option_table.h"
#include "text/visible_text.h"

namespace mp3tohtml {

namespace {

// getopt_long's codes for the long names: two for each entry of the table (the option, its --no-
// twin), above every short name.
constexpr int kFirstCode = 1000;

// A null option means that the code belongs to no entry; apply reports it as an unknown option.
struct GivenOption {
  const CommandLineOption* option = nullptr;
  bool twin = false;  // given as --no-x
};

// The table as getopt_long takes it.
class GetoptTable {
 public:
  // The finished options point into twinNames_, so that string must not change after the
  // constructor, and a copied table would still point into the buffer of the first.
  GetoptTable() {
    for (const OptionSection& section : kOptionSections) {
      for (const CommandLineOption& option : section.options) entries_.push_back(&option);
    }
    // Every twin's name before any pointer into them is taken.
    std::vector<std::size_t> twinAt(entries_.size(), std::string::npos);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->kind != OptionKind::flagPair) continue;
      twinAt[i] = twinNames_.size();
      // All twin names share one string, each ended by its own NUL, so an offset into it serves as
      // a C string.
      twinNames_.append("no-").append(entries_[i]->name.longName).push_back('\0');
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const CommandLineOption& entry = *entries_[i];
      const int argument = takesValue(entry) ? required_argument : no_argument;
      // The entry at index 3 gets code 1006 and its twin 1007. given() reverses this: 7 / 2 is 3
      // again, and the odd remainder marks the twin.
      const int code = kFirstCode + 2 * static_cast<int>(i);
      // The names are literals, so each ends with a '\0'.
      longOptions_.push_back({entry.name.longName.data(), argument, nullptr, code});
      if (twinAt[i] != std::string::npos) {
        longOptions_.push_back({twinNames_.data() + twinAt[i], no_argument, nullptr, code + 1});
      }
      if (entry.name.letter != 0) {
        shortOptions_ += entry.name.letter;
        // A colon after a letter tells getopt that the letter takes a value.
        if (argument == required_argument) shortOptions_ += ':';
      }
    }
    // getopt_long finds the end of the array by this all-zero entry.
    longOptions_.push_back({nullptr, 0, nullptr, 0});
  }

  const option* longOptions() const { return longOptions_.data(); }
  const char* shortOptions() const { return shortOptions_.c_str(); }

  // Codes below kFirstCode are the short letters themselves, so they are looked up by letter.
  // Entries without a letter hold 0 and are skipped.
  GivenOption given(int code) const {
    if (code >= kFirstCode) {
      const auto index = static_cast<std::size_t>(code - kFirstCode) / 2;
      if (index < entries_.size()) return {entries_[index], (code - kFirstCode) % 2 == 1};
      return {};
    }
    for (const CommandLineOption* entry : entries_) {
      if (entry->name.letter != 0 && entry->name.letter == code) return {entry, false};
    }
    return {};
  }

 private:
  static bool takesValue(const CommandLineOption& entry) {
    return entry.kind == OptionKind::choice || entry.kind == OptionKind::text;
  }

  std::vector<const CommandLineOption*> entries_;
  std::string twinNames_;
  std::vector<option> longOptions_;
  std::string shortOptions_ = ":";  // a missing value is ':', not '?'
};

class Parser {
 public:
  explicit Parser(CommandLine& line) : line_(line) {}

  void run(int argc, char* const argv[]) {
    if (argc <= 1) {
      line_.command = CliCommand::startWindows;
      return;
    }
    // Must outlive the loop, since getopt_long reads the table's arrays on every call.
    const GetoptTable table;
    ::optind = 0;  // a fresh scan, also when parsing twice in one process
    ::opterr = 0;
    int code;
    while ((code = ::getopt_long(argc, argv, table.shortOptions(), table.longOptions(), nullptr)) != -1) {
      const std::string_view value = ::optarg ? ::optarg : "";
      // After a long option optind is already past it, so the argument before optind is the one to
      // name in a message.
      const std::string_view given = argv[::optind - 1];
      if (code == '?') return refuse(given);
      if (code == ':') return fail(UsageError::missingValue, "option '" + std::string(given) + "' needs a value");
      if (!apply(table.given(code), value)) return;
    }
    // getopt_long moves operands behind the options as it scans, so those left from optind on are
    // the operands, wherever they stood.
    const int operands = argc - ::optind;
    const std::string operand(kOperandName);
    if (operands == 0) return fail(UsageError::noDirectory, "no " + operand + " given");
    if (operands > 1) return fail(UsageError::extraDirectory, "more than one " + operand + " given");
    line_.directory = argv[::optind];
  }

 private:
  // optopt tells three cases apart: a table code means a long option given a value it does not
  // take, another nonzero value is an unknown letter, and zero is an unknown long name. Cutting at
  // '=' makes "--name=1" appear as "--name".
  void refuse(std::string_view given) {
    const std::string name(given.substr(0, given.find('=')));
    if (::optopt >= kFirstCode) return fail(UsageError::badValue, "option '" + name + "' takes no value");
    if (::optopt != 0)
      return fail(UsageError::unknownOption, std::string("unknown option '-") + static_cast<char>(::optopt) + "'");
    fail(UsageError::unknownOption, "unknown option '" + name + "'");
  }

  void fail(UsageError error, std::string message) {
    line_.error = error;
    line_.message = std::move(message);
  }

  // Whether the scan goes on: not after a command, nor after a value refused.
  bool apply(GivenOption given, std::string_view value) {
    if (given.option == nullptr) {
      fail(UsageError::unknownOption, "unknown option");
      return false;
    }
    const CommandLineOption& option = *given.option;
    switch (option.kind) {
      // Stopping here leaves later arguments unread and skips the operand check, so a command
      // needs no directory.
      case OptionKind::command: line_.command = option.command; return false;
      case OptionKind::flag:
      // Only a flagPair has a twin code, so a plain flag is always set to true.
      case OptionKind::flagPair: option.setFlag(line_, !given.twin); return true;
      case OptionKind::choice:
      case OptionKind::text:
        if (option.store(line_, value)) return true;
        // An entry with its own refusal text replaces the general message, which quotes the value
        // and states the rule.
        if (!option.refusal.empty()) {
          fail(UsageError::badValue, std::string(option.refusal) + visibleText(value));
        } else {
          fail(UsageError::badValue, "bad value '" + std::string(value) + "' for --" +
                                         std::string(option.name.longName) + " (" + ruleOf(option) + ")");
        }
        return false;
    }
    return false;
  }

  // "green, blue or red" for a choice.
  static std::string ruleOf(const CommandLineOption& option) {
    if (option.kind != OptionKind::choice) return std::string(option.rule);
    std::string words;
    for (std::size_t i = 0; i < option.words.size(); ++i) {
      if (i > 0) words += i + 1 == option.words.size() ? " or " : ", ";
      words += option.words[i];
    }
    return words;
  }

  // Held by reference, so the line must outlive the parser; results are written straight into it.
  CommandLine& line_;
};

// The parts are views into the list and live no longer than its text. An empty list gives no
// parts, but "a,,b" gives an empty one in the middle.
std::vector<std::string_view> splitAtCommas(std::string_view list) {
  std::vector<std::string_view> parts;
  if (list.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // For "html,htm" the first part is 4 characters from 0 and the next starts at 5. There comma
    // is npos, and substr cuts the huge count down to what is left.
    parts.push_back(list.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

// The startup extensions come first in their own order, marked if the list names them exactly,
// case included. Other named ones follow, already marked. An empty list leaves every startup entry
// unmarked.
MarkedExtensions markedExtensionsFrom(std::string_view list) {
  const std::vector<std::string_view> named = splitAtCommas(list);
  const auto isNamed = [&](std::string_view text) {
    return std::find(named.begin(), named.end(), text) != named.end();
  };
  MarkedExtensions extensions;
  for (const std::string_view text : kStartupExtensions)
    extensions.entries.push_back({std::string(text), isNamed(text)});
  for (const std::string_view text : named) {
    if (std::ranges::find(kStartupExtensions, text) == std::end(kStartupExtensions)) {
      extensions.entries.push_back({std::string(text), true});
    }
  }
  return extensions;
}

CommandLine parseCommandLine(int argc, char* const argv[]) {
  CommandLine line;
  // Set before the scan, so that whatever an option stores comes later and wins.
  line.options.markedExtensions = markedExtensionsFrom("html,htm");
  Parser parser(line);
  parser.run(argc, argv);
  return line;
}

}  // namespace mp3tohtml
