/*
 * Answers for each group of dependent settings with the one switch that governs it, read from the
 * options at each call.
 */
#include "app/option_inputs.h"

namespace mp3tohtml {

bool scriptEffectsTakeInput(const PageOptions& options) { return options.javascriptEnabled; }

bool marqueeSettingsTakeInput(const PageOptions& options) { return options.marqueeEnabled; }

bool hoverColourTakesInput(const PageOptions& options) { return options.cssLinks; }

bool linkMarkSettingsTakeInput(const PageOptions& options) { return options.markLinks; }

}  // namespace mp3tohtml
