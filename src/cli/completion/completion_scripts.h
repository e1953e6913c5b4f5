#pragma once

#include <string>

// mp3tohtml's shell completions, made from its option table when it is built, so that every
// option the table gains is completed without anyone editing a script: the options, a choice's
// words after it, nothing after a text's option, directories for the operand.

namespace mp3tohtml {

// For bash-completion's loader (its completions directory, file "mp3tohtml").
std::string bashCompletion();
// For zsh's completion system (a directory of $fpath, file "_mp3tohtml").
std::string zshCompletion();
// For fish (its vendor_completions.d, file "mp3tohtml.fish").
std::string fishCompletion();

}  // namespace mp3tohtml
