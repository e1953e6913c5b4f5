/*
 * Orders names without regard to ASCII case and sorts a NameList by that order, moving the slots
 * while the name bytes stay where they are.
 */
#include "ports/name_list.h"

#include <algorithm>
#include <cstring>

#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

inline unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

bool listOrderLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = foldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = foldAscii(static_cast<unsigned char>(b[i]));
    // Compared as unsigned values, so bytes from 0x80 on come after ASCII.
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached for names equal but for case: "A" (0x41) goes before "a" (0x61), where std::sort could
  // otherwise leave them in either order.
  return std::memcmp(a.data(), b.data(), n) < 0;  // raw bytes break the tie
}

void NameList::sortListOrder() {
  std::sort(offsets_.begin(), offsets_.end(), [this](const Slot& x, const Slot& y) {
    return listOrderLess(std::string_view(bytes_).substr(x.offset, x.length),
                         std::string_view(bytes_).substr(y.offset, y.length));
  });
}

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace mp3tohtml
