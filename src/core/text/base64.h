#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mp3tohtml {

// The bytes in base64 with "=" padding (RFC 4648, section 4), as a policy's hash source takes them.
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace mp3tohtml
