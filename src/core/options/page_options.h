#pragma once

#include <string>
#include <vector>

#include "options/advanced_options.h"

namespace mp3tohtml {

enum class HoverColour { green, blue, red };
enum class LinkColour { black, red, blue };
enum class TableKeyColour { green, blue };
enum class MarqueePosition { top, bottom };
enum class MarkerColour { red, black };

struct MarkedExtension {
  std::string text;
  bool selected = false;
};

// The extension list of the options window: entries may repeat and may be empty.
struct MarkedExtensions {
  std::vector<MarkedExtension> entries;
};

// Every option that shapes the page, one field per control of the options window, each named
// as its command-line option.
struct PageOptions {
  bool javascript = true;
  bool fadeIn = false;
  bool fadeOut = true;
  bool id3Popup = false;
  bool bitrate = false;
  bool skipPartial = true;
  bool commas = true;
  bool css = true;
  HoverColour hoverColour = HoverColour::green;
  LinkColour linkColour = LinkColour::black;
  TableKeyColour tableKeyColour = TableKeyColour::green;
  bool marquee = false;
  std::string marqueeText = "Welcome to my page!  Please feel free to browse my selection. ;-)";
  MarqueePosition marqueePosition = MarqueePosition::top;
  bool creationTime = true;
  bool markLinks = true;
  std::string marker = "@";  // zero or one character
  MarkerColour markerColour = MarkerColour::red;
  MarkedExtensions markedExtensions;  // empty until a start-up fills it
  AdvancedOptions advanced;
};

}  // namespace mp3tohtml
