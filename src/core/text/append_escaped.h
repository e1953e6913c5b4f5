#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mp3tohtml {

// The bytes at which a clean run ends, as a table of the 256 byte values.
struct StopBytes {
  std::array<bool, 256> stops{};
  constexpr bool operator()(unsigned char byte) const { return stops[byte]; }
};

// Stops at every byte beyond ASCII: the bytes of a UTF-8 sequence, ill-formed bytes, code page
// bytes.
struct NonAscii {
  constexpr bool operator()(unsigned char byte) const { return byte >= 0x80; }
};
inline constexpr NonAscii isNonAscii;

// Where the clean run that starts at pos ends: the first stop, or text.size().
template <typename Stop>
std::size_t cleanRunEnd(std::string_view text, std::size_t pos, const Stop& isStop) {
  while (pos < text.size() && !isStop(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

// Eight bytes at a time: page lines are mostly ASCII, and byte by byte the page's encoders took
// 4.5 times as long on an ASCII row (BM_windows1252Ascii: 76 ns against 17, Release).
inline std::size_t cleanRunEnd(std::string_view text, std::size_t pos, const NonAscii& isStop) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (pos + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (word & kHighBits) break;
    pos += 8;
  }
  while (pos < text.size() && !isStop(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

// The one loop under every escaper and encoder: the run of bytes up to the next stop goes to out
// in one piece; at the stop, escape(pos) appends what stands for the text there and returns how
// many bytes it took (at least one).
template <typename Stop, typename Escape>
void appendEscaped(std::string& out, std::string_view text, const Stop& isStop, Escape&& escape) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t clean = cleanRunEnd(text, pos, isStop);
    out.append(text, pos, clean - pos);
    if (clean == text.size()) return;
    pos = clean + escape(clean);
  }
}

}  // namespace mp3tohtml
