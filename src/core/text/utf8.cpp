/*
 * Reads, measures, cuts and writes UTF-8 that may be ill-formed. decodeUtf8At alone judges a
 * sequence, and the functions that count, cut or repair advance by the length it returns, so they
 * agree on where each step starts. That length is at least 1, so their walks end. No state is
 * kept, and returned views point into the caller's text.
 */
#include "text/utf8.h"

#include <algorithm>
#include <array>

#include "text/append_escaped.h"

namespace mp3tohtml {

Utf8Step decodeUtf8At(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // pos must be below text.size(), as this byte is read unchecked.
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  const Utf8Step invalid{b0, 1, false};

  std::size_t length;
  char32_t cp;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {  // 110xxxxx
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {  // 1110xxxx
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {  // 11110xxx
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  // Tested before the loop reads on: E2 82 at the end of text gives two invalid steps, one per
  // byte.
  if (pos + length > text.size()) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return invalid;  // 10xxxxxx
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms: C0 AF yields 0x2F, below 0x80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid;
  return {cp, static_cast<std::uint8_t>(length), true};
}

std::size_t countCodePoints(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decodeUtf8At(text, pos).length) ++count;
  return count;
}

std::optional<std::size_t> firstSpacePosition(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // Cutting at the space splits no sequence, since 0x20 is never a continuation byte.
  return countCodePoints(text.substr(0, space)) + 1;
}

std::optional<std::string_view> lastCodePoints(std::string_view text, std::size_t n) {
  if (n == 0) return text.substr(text.size());
  // A step takes at least one byte, so fewer bytes than n cannot hold n steps.
  if (text.size() < n) return std::nullopt;
  // Every ASCII byte is a step of its own, so n ASCII bytes at the end are the last n steps.
  const std::string_view last = text.substr(text.size() - n);
  if (std::all_of(last.begin(), last.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return last;
  // Forward walk keeps the starts of the last n steps; backwards is ambiguous with ill-formed bytes.
  constexpr std::size_t kMax = 8;
  if (n > kMax) return std::nullopt;
  std::array<std::size_t, kMax> starts{};
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decodeUtf8At(text, pos).length) {
    starts[count % n] = pos;
    ++count;
  }
  if (count < n) return std::nullopt;
  // Slot count % n is the next to be overwritten, hence the oldest kept: with n = 2 and steps at
  // 0, 1 and 3, the slots hold 3 and 1, and slot 1 cuts at 1.
  return text.substr(starts[count % n]);
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendWellFormedUtf8(std::string& out, std::string_view text) {
  // ASCII runs are copied undecoded, being well-formed already.
  appendEscaped(out, text, isNonAscii, [&](std::size_t pos) -> std::size_t {
    const Utf8Step step = decodeUtf8At(text, pos);
    if (step.valid) {
      out.append(text, pos, step.length);
    } else {
      out.append("\xEF\xBF\xBD");  // U+FFFD
    }
    return step.length;
  });
}

}  // namespace mp3tohtml
