#pragma once

#include <string>

#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

enum class CliCommand { generate, help, version, startWindows };

enum class UsageError { none, unknownOption, missingValue, badValue, noDirectory, extraDirectory };

// What the arguments ask for: one run on `directory` with the defaults changed by the options.
struct CommandLine {
  CliCommand command = CliCommand::generate;
  PageOptions options;  // the start-up's extension list already in it
  PageTexts texts;
  std::string output = "index.html";  // the page's name; empty means index.html
  std::string directory;
  bool open = false;
  bool watch = false;       // after the run, keep its pages current
  std::string cache;        // the cache of stream facts; empty: the default place
  bool noCache = false;     // every stream read, no cache opened or made
  bool strictPath = false;  // the directory refused when its path could lead elsewhere
  UsageError error = UsageError::none;
  std::string message;  // one line, for a usage error
};

CommandLine parseCommandLine(int argc, char* const argv[]);

// "html", "htm", "shtml", "cgi", "xml", each selected when named; other named texts appended,
// selected, in the order given. The list is split at every comma; "" names nothing.
MarkedExtensions markedExtensionsFrom(std::string_view list);

}  // namespace mp3tohtml
