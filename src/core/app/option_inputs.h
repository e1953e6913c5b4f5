#pragma once

#include "options/page_options.h"

namespace mp3tohtml {

// Which options take input as the options stand: a switch governs the settings that mean nothing
// without it. A setting that takes no input keeps its value; no rule changes one.

// Fading in, fading out and the ID3 pop-ups are scripts: they follow JavaScript.
bool scriptEffectsTakeInput(const PageOptions& options);
// The marquee's text and position follow the marquee.
bool marqueeSettingsTakeInput(const PageOptions& options);
// The hover colour follows the CSS styled links.
bool hoverColourTakesInput(const PageOptions& options);
// The mark, its colour and the marked extensions follow the marking of links.
bool linkMarkSettingsTakeInput(const PageOptions& options);

}  // namespace mp3tohtml
