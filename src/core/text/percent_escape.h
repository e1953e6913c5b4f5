#pragma once

#include <cstdint>
#include <string>

namespace mp3tohtml {

// "%" and the byte's two upper-case hex digits, as link addresses carry bytes they cannot hold.
inline void appendPercentEscape(std::string& out, std::uint8_t byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
  out.append(escape, sizeof escape);
}

}  // namespace mp3tohtml
