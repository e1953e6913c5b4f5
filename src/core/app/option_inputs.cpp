/*
 * Each answer comes straight from one switch in the options, read at every call, so nothing is
 * stored here.
 */
#include "app/option_inputs.h"

namespace mp3tohtml {

bool scriptEffectsTakeInput(const PageOptions& options) { return options.javascript; }

bool marqueeSettingsTakeInput(const PageOptions& options) { return options.marquee; }

bool hoverColourTakesInput(const PageOptions& options) { return options.css; }

bool linkMarkSettingsTakeInput(const PageOptions& options) { return options.markLinks; }

}  // namespace mp3tohtml
