#pragma once

#include <cstddef>
#include <string>

#include "app/app_state.h"
#include "options/page_options.h"

namespace mp3tohtml {

class FileSystem;
struct HeaderReadings;

// What the details panel of the main window shows; the window only displays it. A step of the
// click handling that is not reached leaves its boxes showing the earlier file.
struct DetailsPanel {
  std::string Text1;   // the link address of the name, or "Name Error"
  std::string Text2;   // the file name (bytes as listed)
  std::string Text3;   // size in bytes
  std::string Text6;   // artist
  std::string Text7;   // song title
  std::string Text8;   // album
  std::string Text9;   // year
  std::string Text10;  // bitrate with "bps", or "Opps"
  std::string Text11;  // frequency with "Hz"
  bool Check2 = false;  // the file has an ID3v1 tag
};

// A click on entry `index` of the list (by the user or by the program), which becomes current.
// The file's header readings join those the program keeps.
void showFileDetails(AppState& state, DetailsPanel& panel, const PageOptions& options, HeaderReadings& header,
                     FileSystem& files, std::size_t index);

}  // namespace mp3tohtml
