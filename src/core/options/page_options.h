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

// Every option that shapes the page, one field per control of the options window.
struct PageOptions {
  bool javascriptEnabled = true;
  bool fadeIn = false;
  bool fadeOut = true;
  bool additionalInfo = false;
  bool includeBitrate = false;
  bool ignoreUnderscoreAmpersand = true;
  bool commaSizes = true;
  bool cssLinks = true;
  HoverColour hoverColour = HoverColour::green;
  LinkColour linkColour = LinkColour::black;
  TableKeyColour tableKeyColour = TableKeyColour::green;
  bool marqueeEnabled = false;
  std::string marqueeText = "Welcome to my page!  Please feel free to browse my selection. ;-)";
  MarqueePosition marqueePosition = MarqueePosition::top;
  bool includeCreationTime = true;
  bool markLinks = true;
  std::string markerCharacter = "@";  // zero or one character
  MarkerColour markerColour = MarkerColour::red;
  MarkedExtensions markedExtensions;  // empty until a start-up fills it
  AdvancedOptions advanced;
};

}  // namespace mp3tohtml
