#pragma once

namespace mp3tohtml {

// A-Z made a-z, every other byte as it is: names and extensions compare so whatever the locale,
// and a byte of a UTF-8 sequence is never changed.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace mp3tohtml
