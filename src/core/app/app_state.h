#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "metadata/id3v1_tag.h"
#include "options/page_texts.h"
#include "ports/name_list.h"

namespace mp3tohtml {

// `File1`: the files of one directory and the current entry.
struct FileList {
  std::string directory;
  NameList entries;
  std::ptrdiff_t current = -1;  // -1 when no entry is current
};

// The state of one run of the program; the main window owns it.
struct AppState {
  std::string txtpath;    // current directory
  std::string displayed;  // the copy the user sees; nothing reads it
  FileList File1;
  bool searching = false;  // on while a generation run walks the list
  PageTexts texts;         // title, head, foot
  std::uint64_t v = 0;     // row number of the page being written
  std::string Text5 = "index.html";  // output file name
  std::string Text4;                 // Index Count
  std::int16_t workCount = 0;
  Id3v1Tag lastTag;
  bool startupDone = false;  // `Check1`
};

}  // namespace mp3tohtml
