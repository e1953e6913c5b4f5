#pragma once

// Large fixture directories made quickly: names from a counter, files written with one open and
// at most one write each, tagged ones with an MPEG header and an ID3v1 tag.
#include <array>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace mp3tohtml::testing {

// 4 header bytes (MPEG-1 Layer III, 128 kbit/s, 44.1 kHz), then an ID3v1 tag.
inline std::string taggedMp3(std::string_view title) {
  const auto field = [](std::string_view text, std::size_t width) {
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return padded;
  };
  return std::string("\xFF\xFB\x90\x64", 4) + "TAG" + field(title, 30) + field("Some Artist", 30) +
         field("Some Album", 30) + "2001" + field("", 30) + '\x0C';
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  const bool written = bytes.empty() || ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write " + path);
}

// `count` files named "track NNNNNN <suffix>.mp3"; every second one tagged, the others empty.
// Returns the total bytes of the names.
inline std::size_t makeTracks(const std::string& dir, std::size_t count, std::string_view suffix = "of the set") {
  std::size_t nameBytes = 0;
  const std::string tagged = taggedMp3("A title");
  for (std::size_t i = 0; i < count; ++i) {
    std::array<char, 16> number{};
    std::snprintf(number.data(), number.size(), "%06zu", i);
    const std::string name = "track " + std::string(number.data()) + " " + std::string(suffix) + ".mp3";
    nameBytes += name.size();
    writeBytes(dir + "/" + name, i % 2 == 0 ? std::string_view(tagged) : std::string_view());
  }
  return nameBytes;
}

// Every entry of a directory, hidden ones too (not "." and "..").
inline std::set<std::string> entriesOf(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) throw std::runtime_error("cannot list " + dir);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace mp3tohtml::testing
