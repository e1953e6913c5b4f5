#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace mp3tohtml {

class PageWriter;

// fade(): steps the background colour from one colour to another. Templates, except the three
// colour lines, whose "*" multiplies.
inline constexpr std::array<std::string_view, 25> kFadeScript = {
    "<SCRIPT LANGUAGE=*JavaScript*>",
    "<!--",
    "function toHex(dec) {",
    "    hexCharacters = *0123456789ABCDEF*;",
    "    if (dec < 0)",
    "            return *00*;",
    "if (dec > 255)",
    "                return *FF*;",
    "        i = Math.floor(dec / 16);",
    "        j = dec % 16;",
    "        return hexCharacters.charAt(i) + hexCharacters.charAt(j);",
    "}",
    "function setbgColor(red, green, blue) {",
    "         document.bgColor = *#* + toHex(red) + toHex(green) + toHex(blue);",
    "}",
    "function fade(sred, sgreen, sblue, ered, egreen, eblue, step) {",
    "        for(var i = 0; i <= step; ++i) {",
    "                red = Math.floor(sred * ((step - i) / step) + ered * (i / step));",
    "                green = Math.floor(sgreen * ((step - i) / step) + egreen * (i / step));",
    "                blue = Math.floor(sblue * ((step - i) / step) + eblue * (i / step));",
    "                setbgColor(red, green, blue);",
    "        }",
    "}",
    "// -->",
    "</SCRIPT>",
};
static_assert(kFadeScript.size() == 25);

// Lines 18 to 20 (red, green, blue = Math.floor(...)): through spam their products would turn
// into quotes and break the whole script.
inline constexpr std::size_t kFadeFirstArithmeticLine = 17;
inline constexpr std::size_t kFadeLastArithmeticLine = 19;

void writeFadeScript(PageWriter& page);

}  // namespace mp3tohtml
