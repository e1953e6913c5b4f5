/*
 * Turns bytes into base64 text, whole groups of three first and then a padded tail of one or two.
 */
#include "text/base64.h"

#include <string_view>

namespace mp3tohtml {

std::string base64(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounded up to whole groups: 4 bytes need 6 / 3 * 4 = 8 digits.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t pos = 0;
  // Three bytes are four digits of six bits each.
  for (; pos + 3 <= bytes.size(); pos += 3) {
    const std::uint32_t group =
        static_cast<std::uint32_t>(bytes[pos]) << 16 | static_cast<std::uint32_t>(bytes[pos + 1]) << 8 | bytes[pos + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group >> shift) & 0x3F]);
  }
  const std::size_t rest = bytes.size() - pos;
  if (rest == 0) return out;
  // The missing low bytes count as zero: a lone 0x4D gives digits 19 and 16, so "TQ==".
  std::uint32_t group = static_cast<std::uint32_t>(bytes[pos]) << 16;
  if (rest == 2) group |= static_cast<std::uint32_t>(bytes[pos + 1]) << 8;
  out.push_back(kAlphabet[(group >> 18) & 0x3F]);
  out.push_back(kAlphabet[(group >> 12) & 0x3F]);
  out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
  out.push_back('=');
  return out;
}

}  // namespace mp3tohtml
