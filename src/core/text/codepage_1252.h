#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mp3tohtml {

// Page lines: UTF-8 in, Windows-1252 bytes out. A character the code page cannot hold (and the
// undefined codes 0x81 0x8D 0x8F 0x90 0x9D) becomes "&#N;"; each byte of an ill-formed UTF-8
// sequence is written as that byte.
void appendWindows1252(std::string& out, std::string_view utf8);
std::string encodeWindows1252(std::string_view utf8);

// Bytes read from files (tags) to UTF-8; the undefined codes map to U+0081 etc. like the system's.
void appendDecodedWindows1252(std::string& out, std::span<const std::uint8_t> bytes);
std::string decodeWindows1252(std::span<const std::uint8_t> bytes);

}  // namespace mp3tohtml
