/*
 * Writes numbers as plain decimal digits, and builds character references on top of that.
 */
#include "text/decimal.h"

#include <array>
#include <charconv>

namespace mp3tohtml {

void appendDecimal(std::string& out, std::uint64_t number) {
  std::array<char, 20> digits;  // UINT64_MAX has 20
  // to_chars adds no terminator, so the end it returns gives the length.
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

void appendCharacterReference(std::string& out, char32_t cp) {
  out.append("&#");
  appendDecimal(out, static_cast<std::uint32_t>(cp));
  out.push_back(';');
}

}  // namespace mp3tohtml
