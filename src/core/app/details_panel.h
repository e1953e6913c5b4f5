#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "options/page_options.h"

namespace mp3tohtml {

class FileSystem;
struct HeaderReadings;

// What the details panel of the main window shows; the window only displays it, each box as its
// text below gives it. A step of the click handling that is not reached leaves its boxes showing
// the earlier file.
struct DetailsPanel {
  std::string address;                // the address the page links the name to
  bool nameRefused = false;           // the name holds "_" or "&" while such names are skipped: "Name Error"
  std::string name;                   // bytes as listed
  std::optional<std::uint64_t> size;  // in bytes; absent when the file vanished since the listing
  std::string artist;
  std::string title;
  std::string album;
  std::string year;
  bool hasTag = false;
  bool readingsShown = false;      // bitrate and frequency show a file's; until then both are empty
  std::optional<int> bitrateKbps;  // absent: no standard bitrate ("Opps")
  std::optional<int> frequencyHz;  // absent: none decoded yet
};

// The boxes' texts.
std::string addressBoxText(const DetailsPanel& panel);    // the address, or "Name Error"
std::string sizeBoxText(const DetailsPanel& panel);       // decimal digits, no grouping
std::string bitrateBoxText(const DetailsPanel& panel);    // "128bps", or "Opps"
std::string frequencyBoxText(const DetailsPanel& panel);  // "44100Hz", or a bare "Hz"

// A click on entry `index` of the list (by the user or by the program), which becomes current.
// The file is read once, through its directory, for everything the panel shows of it; its header
// joins the readings the program keeps.
void showFileDetails(AppState& state, DetailsPanel& panel, const PageOptions& options, HeaderReadings& header,
                     FileSystem& files, std::size_t index);

}  // namespace mp3tohtml
