#include "generator/size_text.h"

#include <array>
#include <charconv>
#include <string_view>

#include "text/decimal.h"

namespace mp3tohtml {

void appendSizeText(std::string& out, std::uint64_t bytes, bool commas) {
  std::array<char, 20> digits;  // UINT64_MAX has 20
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), bytes).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (!commas) {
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

namespace {

struct SizeUnit {
  std::uint64_t factor;
  std::string_view symbol;
};

constexpr std::array<SizeUnit, 6> kUnits = {{
    {1000ULL, "kB"},
    {1000ULL * 1000, "MB"},
    {1000ULL * 1000 * 1000, "GB"},
    {1000ULL * 1000 * 1000 * 1000, "TB"},
    {1000ULL * 1000 * 1000 * 1000 * 1000, "PB"},
    {1000ULL * 1000 * 1000 * 1000 * 1000 * 1000, "EB"},
}};

}  // namespace

void appendDesktopSize(std::string& out, std::uint64_t bytes) {
  if (bytes < kUnits[0].factor) {
    appendDecimal(out, bytes);
    out.append(bytes == 1 ? " byte" : " bytes");
    return;
  }
  // The largest unit the size reaches; the quotient is rounded to a tenth as printf's "%.1f"
  // rounds it, so 999,999 bytes are "1000.0 kB" there too.
  const SizeUnit* unit = &kUnits.back();
  for (std::size_t i = 1; i < kUnits.size(); ++i) {
    if (bytes < kUnits[i].factor) {
      unit = &kUnits[i - 1];
      break;
    }
  }
  std::array<char, 32> digits;
  const double quotient = static_cast<double>(bytes) / static_cast<double>(unit->factor);
  const char* end =
      std::to_chars(digits.data(), digits.data() + digits.size(), quotient, std::chars_format::fixed, 1).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
  out.push_back(' ');
  out.append(unit->symbol);
}

}  // namespace mp3tohtml
