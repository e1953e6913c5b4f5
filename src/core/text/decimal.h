#pragma once

#include <cstdint>
#include <string>

namespace mp3tohtml {

// The number in decimal digits, no grouping.
void appendDecimal(std::string& out, std::uint64_t number);

// The numeric character reference "&#N;" of a code point (or byte).
void appendCharacterReference(std::string& out, char32_t cp);

}  // namespace mp3tohtml
