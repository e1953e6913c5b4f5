#pragma once

#include <cstdint>
#include <string>

namespace mp3tohtml {

// A file size as decimal digits, with thousands commas when commaSizes is on.
void appendSizeText(std::string& out, std::uint64_t bytes, bool commaSizes);

}  // namespace mp3tohtml
