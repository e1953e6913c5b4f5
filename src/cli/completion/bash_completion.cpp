/*
 * Builds the bash script in one pass over the option table. Each option that takes a value goes
 * into one of three groups of case branches, by what may follow it: a file name, free text or one
 * of a fixed set of words. Every name also joins the word list offered when the current word
 * starts with a dash. The groups are then set between the function's fixed opening and end.
 */
#include <string>
#include <string_view>

#include "cli/completion/completion_scripts.h"
#include "cli/completion/completion_words.h"

namespace mp3tohtml {

namespace {

// "-o | --output"
std::string caseLabel(const CompletedOption& entry) {
  std::string label;
  if (entry.option->name.letter != 0) label.append("-").append(1, entry.option->name.letter).append(" | ");
  return label + "--" + entry.longName;
}

}  // namespace

std::string bashCompletion() {
  std::string choices;
  std::string texts;
  std::string files;
  std::string words;
  for (const CompletedOption& entry : completedOptions()) {
    if (!words.empty()) words += ' ';
    // A twin points to the same option as its flag, so its letter is skipped here; otherwise the
    // letter would be listed twice.
    if (entry.option->name.letter != 0 && !entry.twin) words.append("-").append(1, entry.option->name.letter) += ' ';
    words += "--" + entry.longName;
    // Flags, twins and commands need no case branch, as nothing follows them.
    if (!entry.takesValue()) continue;
    if (entry.namesFile()) {
      // Labels gather into a single pattern: the first brings the indent, later ones a bar.
      files += files.empty() ? "        " : " | ";
      files += caseLabel(entry);
      continue;
    }
    if (entry.option->kind == OptionKind::text) {
      texts += texts.empty() ? "        " : " | ";
      texts += caseLabel(entry);
      continue;
    }
    std::string list;
    for (const std::string_view word : entry.option->words) list.append(list.empty() ? "" : " ").append(word);
    choices += "        " + caseLabel(entry) + ")\n";
    choices += "            COMPREPLY=($(compgen -W '" + list + "' -- \"$cur\"))\n";
    choices += "            return\n";
    choices += "            ;;\n";
  }
  std::string script =
      "# bash completion for mp3tohtml                            -*- shell-script -*-\n"
      "# Made from mp3tohtml's option table when it is built.\n"
      "\n"
      "_mp3tohtml()\n"
      "{\n"
      "    local cur prev words cword split\n"
      "    _init_completion -s || return\n"
      "\n"
      "    case $prev in\n";
  script += choices;
  // An empty group writes no branch, since a lone ")" would be a syntax error in the script.
  if (!files.empty()) script += files + ")\n            _filedir\n            return\n            ;;\n";
  if (!texts.empty()) {
    // Any text: nothing to offer.
    script += texts + ")\n            return\n            ;;\n";
  }
  script +=
      "    esac\n"
      "    $split && return\n"
      "\n"
      "    if [[ $cur == -* ]]; then\n"
      "        COMPREPLY=($(compgen -W '" +
      words +
      "' -- \"$cur\"))\n"
      "        return\n"
      "    fi\n"
      "    _filedir -d\n"
      "} &&\n"
      "    complete -F _mp3tohtml mp3tohtml\n"
      "\n"
      "# ex: filetype=sh\n";
  return script;
}

}  // namespace mp3tohtml
