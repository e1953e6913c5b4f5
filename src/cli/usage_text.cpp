/*
 * Builds the help text from the option table, so an option added there appears here too.
 * usageText() walks the sections in table order; for each option optionLine() gives the left part,
 * padding brings it to the help column, and helpOf() adds the help and its default. The defaults
 * are read from a freshly made CommandLine, so they follow the values set there.
 */
#include "cli/usage_text.h"

#include <algorithm>
#include <cstddef>

#include "cli/option_table.h"

namespace mp3tohtml {

namespace {

constexpr std::string_view kIntroduction =
    R"(Usage: mp3tohtml [OPTIONS] DIRECTORY
Writes an HTML index page of the files of DIRECTORY into DIRECTORY.
With no arguments at all, starts the windows (the mp3tohtml-gui installed beside it).

)";

constexpr std::string_view kClosing =
    R"(
Of --x and --no-x the last one given wins.
SOURCE_DATE_EPOCH (seconds since 1970, UTC) fixes the creation time, for reproducible pages.
Exit status: 0 page written, 1 the page could not be written, 2 bad usage.
With --watch, a page is written again once its directory has been quiet for 250 ms, and at least
every 2 s while changes go on; SIGHUP writes every page again. Exit status: 0 stopped by SIGINT or
SIGTERM, 1 the first run failed, too few inotify watches, or the directory went.
)";

// Where the help of an option starts; a choice's words push its own further right.
constexpr std::size_t kHelpColumn = 29;
constexpr std::size_t kChoiceHelpColumn = 41;
constexpr std::size_t kLeastGap = 2;

// "  -o, --output NAME", "      --[no-]css", "      --hover-colour green|blue|red"
std::string optionLine(const CommandLineOption& option) {
  std::string line = "  ";
  if (option.name.letter != 0) {
    line.append("-").push_back(option.name.letter);
    line += ", ";
  } else {
    // As wide as "-o, ", so that long names line up whether or not there is a letter.
    line += "    ";
  }
  line += "--";
  if (option.kind == OptionKind::flagPair) line += "[no-]";
  line += option.name.longName;
  if (!option.argument.empty()) line.append(" ").append(option.argument);
  for (std::size_t i = 0; i < option.words.size(); ++i) line.append(i == 0 ? " " : "|").append(option.words[i]);
  return line;
}

// The option's help, with the default of what the option sets when the help does not say it.
std::string helpOf(const CommandLineOption& option, const CommandLine& defaults) {
  std::string help(option.help);
  std::string_view shown;
  if (option.kind == OptionKind::flagPair) shown = option.isOn(defaults) ? "on" : "off";
  if (option.kind == OptionKind::choice) shown = option.chosen(defaults);
  // Other kinds of option leave shown empty, as does a choice whose default is empty, and then no
  // "(default ...)" is added.
  if (!shown.empty()) help.append(help.empty() ? "" : " ").append("(default ").append(shown).append(")");
  return help;
}

}  // namespace

std::string usageText() {
  const CommandLine defaults;
  std::string text(kIntroduction);
  for (const OptionSection& section : kOptionSections) {
    text.append(section.heading).append(":\n");
    for (const CommandLineOption& option : section.options) {
      std::string line = optionLine(option);
      const std::size_t column = option.kind == OptionKind::choice ? kChoiceHelpColumn : kHelpColumn;
      // The comparison keeps the unsigned subtraction from wrapping when the line is longer than
      // the column. With column 29, a line of 20 characters gets 9 spaces; one of 28 gets the
      // least gap of 2, and its help starts one place late.
      line.append(std::max(kLeastGap, column > line.size() ? column - line.size() : 0), ' ');
      text.append(line).append(helpOf(option, defaults)).append("\n");
    }
  }
  text += kClosing;
  return text;
}

}  // namespace mp3tohtml
