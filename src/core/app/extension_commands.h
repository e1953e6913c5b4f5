#pragma once

#include <cstddef>
#include <string_view>

#include "options/page_options.h"

namespace mp3tohtml {

// "Add": one leading "." taken off, the text appended as a new last entry (empty ones too),
// selected. The window empties its box afterwards.
void addExtension(MarkedExtensions& list, std::string_view typed);

// "Remove": the `current` entry only; nothing when none is current. Afterwards no entry is current.
void removeCurrentExtension(MarkedExtensions& list, int& current);

}  // namespace mp3tohtml
