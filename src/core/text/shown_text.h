#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// The bidirectional formatting characters: the embeddings and overrides U+202A-U+202E, the
// isolates U+2066-U+2069 and the marks U+200E, U+200F, U+061C. Invisible themselves, they reorder
// the text around them, so that "evil" U+202E "gpj.exe" reads as "evilexe.jpg". The joiners
// U+200C and U+200D are not among them: some scripts need them to be spelled right.
constexpr bool isBidiControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// Appends a name or a tag as it is shown wherever it is shown (links, pop-ups, playlist titles,
// the windows): each bidirectional formatting character as U+FFFD, every other byte, those of
// ill-formed UTF-8 too, as it is. Addresses are not shown text: they keep the name's bytes.
void appendShownText(std::string& out, std::string_view text);
std::string shownText(std::string_view text);

}  // namespace mp3tohtml
