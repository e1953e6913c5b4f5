// mp3tohtml-completions SHELL FILE: writes mp3tohtml's completion for SHELL (bash, zsh or fish)
// into FILE. Run by the build; not installed.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/completion/completion_scripts.h"
#include "cli/completion/completion_words.h"

using namespace mp3tohtml;

namespace {

// The scripts hold the table's names and words unquoted: any other character is refused here,
// at build time, rather than run by a user's shell.
bool plainNames() {
  bool plain = true;
  for (const CompletedOption& entry : completedOptions()) {
    const char letter = entry.option->name.letter;
    bool ok = isPlainWord(entry.longName) && (letter == 0 || isPlainWord(std::string_view(&letter, 1)));
    for (const std::string_view word : entry.option->words) ok = ok && isPlainWord(word);
    if (!ok)
      std::fprintf(stderr, "mp3tohtml-completions: --%s: a name or word that is not plain\n", entry.longName.c_str());
    plain = plain && ok;
  }
  return plain;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: mp3tohtml-completions bash|zsh|fish FILE\n", stderr);
    return 2;
  }
  const std::string_view shell = argv[1];
  std::string script;
  if (shell == "bash") {
    script = bashCompletion();
  } else if (shell == "zsh") {
    script = zshCompletion();
  } else if (shell == "fish") {
    script = fishCompletion();
  } else {
    std::fprintf(stderr, "mp3tohtml-completions: no completion for %s\n", argv[1]);
    return 2;
  }
  if (!plainNames()) return 1;
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const bool written = std::fwrite(script.data(), 1, script.size(), file) == script.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
