#pragma once

#include <optional>

namespace mp3tohtml {

// A code point as the modern page's order compares it, without case and accents: its canonical
// decomposition less its marks, lower-cased ("É" and "é" are "e", "Å" is "a", "İ" is "i"); a
// mark alone is nothing (nullopt), so that a name written decomposed compares as one written
// composed. Letters without a decomposition keep their own place ("æ", "ø", "ß", "ł"), Hangul
// syllables included.
std::optional<char32_t> foldLetter(char32_t c);

}  // namespace mp3tohtml
