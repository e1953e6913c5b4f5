// The page encoder and the tag decoder of the Windows-1252 code page on any bytes.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "text/codepage_1252.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

// What a browser reads from page bytes: "&#N;" as code point N, every other byte through the code page.
std::u32string readPage(std::string_view bytes) {
  std::u32string text;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (bytes.substr(pos, 2) == "&#") {
      const std::size_t end = bytes.find(';', pos);
      check(end != std::string_view::npos, "unterminated character reference", bytes);
      std::uint32_t value = 0;
      const auto [ptr, ec] = std::from_chars(bytes.data() + pos + 2, bytes.data() + end, value);
      check(ec == std::errc() && ptr == bytes.data() + end, "malformed character reference", bytes);
      text += static_cast<char32_t>(value);
      pos = end + 1;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(bytes[pos++]);
    std::string one = mp3tohtml::decodeWindows1252(std::span<const std::uint8_t>(&byte, 1));
    text += mp3tohtml::decodeUtf8At(one, 0).value;
  }
  return text;
}

// The characters the encoder was given: an ill-formed byte stands for itself in the code page.
std::u32string expectedText(std::string_view utf8) {
  std::u32string text;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(utf8, pos);
    if (step.valid) {
      text += step.value;
    } else {
      const auto byte = static_cast<std::uint8_t>(step.value);
      std::string one = mp3tohtml::decodeWindows1252(std::span<const std::uint8_t>(&byte, 1));
      text += mp3tohtml::decodeUtf8At(one, 0).value;
    }
    pos += step.length;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string page = mp3tohtml::encodeWindows1252(input);
  check(page.size() >= input.size() / 4, "encoder lost bytes", input);
  // An "&" of the text itself would read as the start of a reference; without one the page
  // must give back exactly the characters it was given.
  if (input.find('&') == std::string_view::npos) {
    check(readPage(page) == expectedText(input), "page bytes read back as other characters", input);
  }

  // Decoding gives well-formed UTF-8 with one character per byte.
  const std::string decoded = mp3tohtml::decodeWindows1252(std::span<const std::uint8_t>(data, size));
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < decoded.size(); ++characters) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(decoded, pos);
    check(step.valid, "decoder made ill-formed UTF-8", decoded);
    pos += step.length;
  }
  check(characters == size, "decoder changed the number of characters", decoded);

  // Every byte but the five undefined codes comes back as itself.
  std::string again = mp3tohtml::encodeWindows1252(decoded);
  std::string expected;
  for (std::uint8_t byte : std::span<const std::uint8_t>(data, size)) {
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
      expected += "&#" + std::to_string(byte) + ";";
    } else {
      expected += static_cast<char>(byte);
    }
  }
  check(again == expected, "decode then encode changed the bytes", input);
  return 0;
}
