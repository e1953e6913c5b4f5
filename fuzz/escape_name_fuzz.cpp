// escapeName in both forms on any bytes a directory entry can hold: the address must be one a
// browser takes as it stands inside a double-quoted HREF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "generator/escape_name.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void checkAddress(std::string_view escaped, bool page) {
  for (std::size_t pos = 0; pos < escaped.size();) {
    const auto byte = static_cast<unsigned char>(escaped[pos]);
    if (byte == '%') {
      check(pos + 2 < escaped.size() && isUpperHex(escaped[pos + 1]) && isUpperHex(escaped[pos + 2]),
            "a % that starts no escape", escaped);
      pos += 3;
      continue;
    }
    check(byte > 0x20 && byte != 0x7F, "space or control in the address", escaped);
    check(std::string_view("\"<>#?\\").find(static_cast<char>(byte)) == std::string_view::npos,
          "raw quote, angle bracket, # ? or backslash", escaped);
    check(!page || byte != '&', "raw & in the page form", escaped);
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(escaped, pos);
    check(step.valid, "ill-formed UTF-8 left in the address", escaped);
    check(step.value < 0x80 || step.value >= 0xA0, "C1 control left in the address", escaped);
    pos += step.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string page = mp3tohtml::escapeName(name, true);
  const std::string panel = mp3tohtml::escapeName(name, false);
  checkAddress(page, true);
  checkAddress(panel, false);

  // The forms differ only where the name holds "&": the panel keeps it, the page writes %26.
  std::string panelAsPage;
  for (char c : panel) panelAsPage += c == '&' ? std::string("%26") : std::string(1, c);
  check(panelAsPage == page, "the two forms differ beyond &", name);

  // appendEscapedName appends: what was in front stays.
  std::string appended = "/";
  mp3tohtml::appendEscapedName(appended, name, true);
  check(appended == "/" + page, "appendEscapedName and escapeName disagree", name);
  return 0;
}
