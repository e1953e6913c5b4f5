#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mp3tohtml {

// One step through UTF-8 text. A byte that does not start a well-formed sequence (overlong,
// surrogate, beyond U+10FFFF, truncated, stray continuation) is a step of its own: valid false,
// value the byte, length 1. File names are bytes, so such steps do occur.
struct Utf8Step {
  char32_t value = 0;
  std::uint8_t length = 1;
  bool valid = true;
};

Utf8Step decodeUtf8At(std::string_view text, std::size_t pos);

// Code points of text, an ill-formed byte counting as one.
std::size_t countCodePoints(std::string_view text);

// The position (from 1, in code points) of the first space in text, or nothing when it has none.
std::optional<std::size_t> firstSpacePosition(std::string_view text);

// The last n code points of text, or nothing when text holds fewer than n.
std::optional<std::string_view> lastCodePoints(std::string_view text, std::size_t n);

// C0 controls, DEL and C1 controls: invisible, and some of them break lines or drive terminals.
constexpr bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// U+2028 and U+2029: no controls, yet where they are shown (a terminal, an editor) or read as
// lines (a playlist's reader) they may end a line as a newline does.
constexpr bool isLineOrParagraphSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// Appends text as well-formed UTF-8: each byte of an ill-formed sequence becomes U+FFFD.
void appendWellFormedUtf8(std::string& out, std::string_view text);

}  // namespace mp3tohtml
