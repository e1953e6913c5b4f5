#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mp3tohtml {

// The text rules of one fixed-width ID3v1 field; texts are UTF-8 decoded from Windows-1252, so
// widths and positions count characters, not bytes. They drop and blank much that a tag holds,
// on purpose: the classic page's rule; tests/golden pins its bytes.

// A field of all spaces.
std::string blankField(std::size_t width);

// Keeps the space and the codes 33 to 125, with "*" written as a space and the double quote
// left out; drops everything else (controls, NUL filler, "~", DEL, every non-ASCII character),
// then pads with spaces to width.
std::string cleanField(std::string_view field, std::size_t width);

// True when the field is to be made blank: it holds a double quote, its first space stands at
// position 26 or later (from 1), or it holds an apostrophe.
bool failsValidity(std::string_view field);

}  // namespace mp3tohtml
