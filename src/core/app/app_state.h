#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "generator/run/generate_index_page.h"
#include "listing/name_list.h"
#include "options/page_texts.h"

namespace mp3tohtml {

// The main window's list: the files of one directory and the current entry.
struct FileList {
  std::string directory;
  NameList entries;
  std::ptrdiff_t current = -1;  // -1 when no entry is current
};

// The state of one run of the program; the main window owns it.
struct AppState {
  std::string directory;       // the current directory
  std::string directoryShown;  // the box over it that the user sees and may type in; nothing reads it
  FileList listing;
  bool busy = false;  // on while a run walks the list
  PageTexts texts;    // title, head, foot
  std::string outputName{kDefaultPageName};
  // "Index Count": the clicked entry's place in the list (from 1), or the rows a run wrote;
  // empty when it shows nothing.
  std::optional<std::uint64_t> indexCount;
  bool startupDone = false;
  // The options window's current marked extension: the entry clicked (or a run compared) last;
  // -1 before any.
  int currentExtension = -1;
};

}  // namespace mp3tohtml
