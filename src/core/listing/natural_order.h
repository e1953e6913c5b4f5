#pragma once

#include <string_view>

namespace mp3tohtml {

// The order of a modern page's rows and of its playlist, as a person reads the names: a run of
// ASCII digits is one number, compared by its value ("Track 2" before "Track 10"), and placed
// where the digit "0" would be; every other code point compares as foldLetter() makes it,
// case and accents aside, a byte of ill-formed UTF-8 after every code point. Names equal so far
// are ordered by their raw bytes, so the order is total.
bool naturalOrderLess(std::string_view a, std::string_view b);

}  // namespace mp3tohtml
