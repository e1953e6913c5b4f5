#include <string>
#include <string_view>

#include "cli/completion/completion_scripts.h"
#include "cli/completion/completion_words.h"

namespace mp3tohtml {

namespace {

// The description inside one of _arguments' option words, itself inside single quotes.
std::string describe(std::string_view text) {
  std::string out = "[";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      if (c == '[' || c == ']' || c == '\\' || c == ':') out += '\\';
      out += c;
    }
  }
  return out + "]";
}

// One option's specs: what excludes it, its names, its description and what follows it.
std::string specs(const CompletedOption& entry) {
  const CommandLineOption& option = *entry.option;
  const std::string longName = "--" + entry.longName;
  const std::string shortName = option.name.letter != 0 && !entry.twin ? std::string("-") + option.name.letter : "";
  std::string excluded;
  if (option.kind == OptionKind::command) {
    excluded = "(- *)";  // --help and --version take the place of a run
  } else if (option.kind == OptionKind::flagPair) {
    excluded = "(--" + std::string(option.name.longName) + " --no-" + std::string(option.name.longName) + ")";
  } else if (!shortName.empty()) {
    excluded = "(" + shortName + " " + longName + ")";
  }
  std::string after;
  if (option.kind == OptionKind::choice && !entry.twin) {
    after = ":" + entry.longName + ":(";
    for (std::size_t i = 0; i < option.words.size(); ++i) after.append(i == 0 ? "" : " ").append(option.words[i]);
    after += ")";
  } else if (entry.namesFile()) {
    after = ":" + std::string(option.argument) + ":_files";
  } else if (option.kind == OptionKind::text) {
    after = ":" + std::string(option.argument) + ": ";  // any text: its name is shown, nothing offered
  }
  const std::string described = describe(entry.description) + after;
  const bool value = entry.takesValue();
  if (shortName.empty()) return "  '" + excluded + longName + (value ? "=" : "") + described + "'";
  return "  '" + excluded + "'{" + shortName + (value ? "+" : "") + "," + longName + (value ? "=" : "") + "}'" +
         described + "'";
}

}  // namespace

std::string zshCompletion() {
  std::string script =
      "#compdef mp3tohtml\n"
      "# Made from mp3tohtml's option table when it is built.\n"
      "\n"
      "_arguments -s -S \\\n";
  for (const CompletedOption& entry : completedOptions()) script += specs(entry) + " \\\n";
  script += "  '1:" + std::string(kOperandName) + ":_files -/'\n";
  return script;
}

}  // namespace mp3tohtml
