/*
 * Writes one fish "complete" command for each entry, built up from its names, the rule for its
 * value, its words and its description. The opening command turns file names off and offers
 * directories instead; options that name a file turn them on again with -F.
 */
#include <string>
#include <string_view>

#include "cli/completion/completion_scripts.h"
#include "cli/completion/completion_words.h"

namespace mp3tohtml {

namespace {

// Single-quoted for fish, where only \\ and \' are escapes.
std::string quoted(std::string_view text) {
  // For example, it's becomes 'it\'s'.
  std::string out = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string fishCompletion() {
  std::string script =
      "# fish completion for mp3tohtml\n"
      "# Made from mp3tohtml's option table when it is built.\n"
      "\n"
      "complete -c mp3tohtml -f -a '(__fish_complete_directories)'\n";
  for (const CompletedOption& entry : completedOptions()) {
    const CommandLineOption& option = *entry.option;
    std::string line = "complete -c mp3tohtml";
    if (option.name.letter != 0 && !entry.twin) line.append(" -s ").append(1, option.name.letter);
    line += " -l " + entry.longName;
    if (entry.namesFile()) {
      line += " -r -F";  // a file's name must follow
    } else if (entry.takesValue()) {
      line += " -x";  // a value must follow, and it is no file
    }
    if (option.kind == OptionKind::choice && !entry.twin) {
      std::string words;
      for (const std::string_view word : option.words) words.append(words.empty() ? "" : " ").append(word);
      // The words go in as one quoted argument, which fish itself splits at the spaces into
      // separate choices.
      line += " -a " + quoted(words);
    }
    script += line + " -d " + quoted(entry.description) + "\n";
  }
  return script;
}

}  // namespace mp3tohtml
