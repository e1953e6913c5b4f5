#include "listing/name_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/ascii_case.h"

namespace mp3tohtml {

namespace {

// Eight bytes at once: A-Z of each byte turned to a-z, every other byte as it is.
inline std::uint64_t foldWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  const std::uint64_t low = word & ~kHigh;  // each byte's low seven bits; adding below never carries out
  const std::uint64_t atLeastA = low + kOnes * (0x80 - 'A');
  const std::uint64_t beyondZ = low + kOnes * (0x80 - 'Z' - 1);
  const std::uint64_t upper = atLeastA & ~beyondZ & ~word & kHigh;  // 0x80 in each byte that is A-Z
  return word | (upper >> 2);                                       // 0x20 makes it lower case
}

// The word's bytes in memory order, most significant first, so words compare as bytes do.
inline std::uint64_t loadOrdered(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

bool listOrderLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  // Names of one directory often share long beginnings: equal words are passed over unfolded.
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t x = loadOrdered(a.data() + i);
    const std::uint64_t y = loadOrdered(b.data() + i);
    if (x == y) continue;
    const std::uint64_t fx = foldWord(x);
    const std::uint64_t fy = foldWord(y);
    if (fx != fy) return fx < fy;
  }
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(asciiLower(a[i]));
    const auto y = static_cast<unsigned char>(asciiLower(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), n) < 0;  // raw bytes break the tie
}

void NameList::sortListOrder() {
  std::sort(offsets_.begin(), offsets_.end(), [this](const Slot& x, const Slot& y) {
    return listOrderLess(std::string_view(bytes_).substr(x.offset, x.length),
                         std::string_view(bytes_).substr(y.offset, y.length));
  });
}

}  // namespace mp3tohtml
