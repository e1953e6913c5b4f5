#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml {

// File names of one directory, kept as the raw bytes the directory holds, in one buffer
// (a directory of 100,000 files costs its names' bytes plus 8 bytes a name).
class NameList {
 public:
  void add(std::string_view name) {
    offsets_.push_back(Slot{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(name.size())});
    bytes_.append(name);
  }
  std::size_t size() const { return offsets_.size(); }
  bool empty() const { return offsets_.empty(); }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(bytes_).substr(offsets_[i].offset, offsets_[i].length);
  }
  void clear() {
    bytes_.clear();
    offsets_.clear();
  }

  // Reorders the names by the listing order (see listOrderLess).
  void sortListOrder();

 private:
  struct Slot {
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::string bytes_;
  std::vector<Slot> offsets_;
};

// The file list's order: bytes compared unsigned after folding ASCII A-Z to a-z only,
// ties broken by the raw bytes, so the order is total and cheap.
bool listOrderLess(std::string_view a, std::string_view b);

}  // namespace mp3tohtml
