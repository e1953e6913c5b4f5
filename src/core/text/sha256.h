#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mp3tohtml {

// The SHA-256 digest of the bytes (FIPS 180-4), for the hashes a page's security policy names its
// own script and style by.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace mp3tohtml
