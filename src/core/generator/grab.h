#pragma once

#include <cstdint>
#include <string>

namespace mp3tohtml {

// A file size as decimal digits, with thousands commas when commaSizes is on.
std::string grab(std::uint64_t number, bool commaSizes);
void appendGrab(std::string& out, std::uint64_t number, bool commaSizes);

}  // namespace mp3tohtml
