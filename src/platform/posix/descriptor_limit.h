#pragma once

#include <cstddef>

namespace mp3tohtml {

// Raises the soft limit on open descriptors to the hard one, so that a tree's pages can wait for
// their batch's sync in descriptors of their own; the soft limit in force afterwards.
std::size_t raiseDescriptorLimit();

// The soft limit in force now.
std::size_t descriptorLimit();

// Puts back the soft limit from before the raise, for a program started from here: some still
// close every descriptor up to the limit, or hand descriptors to select().
void restoreDescriptorLimit();

}  // namespace mp3tohtml
