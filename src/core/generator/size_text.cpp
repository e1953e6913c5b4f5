#include "generator/size_text.h"

#include <array>
#include <charconv>

namespace mp3tohtml {

void appendSizeText(std::string& out, std::uint64_t bytes, bool commaSizes) {
  std::array<char, 20> digits;  // UINT64_MAX has 20
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), bytes).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (!commaSizes) {
    out.append(digits.data(), length);
    return;
  }
  // Groups of three from the right: the leftmost group holds the remainder (or a full three).
  const std::size_t group = length % 3 == 0 ? 3 : length % 3;
  out.append(digits.data(), group);
  for (std::size_t pos = group; pos < length; pos += 3) {
    out.push_back(',');
    out.append(digits.data() + pos, 3);
  }
}

}  // namespace mp3tohtml
