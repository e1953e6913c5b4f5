/*
 * Holds the page's fade script as fixed text and declares the function that writes it. In the
 * script, fade() mixes the two colours for each i from 0 to step, and setbgColor() turns the
 * result into hex digits through toHex(). Halfway from 0 to 255 a channel is floor(127.5) = 127,
 * which becomes "7F".
 */
#pragma once

#include <array>
#include <string_view>

namespace mp3tohtml {

class PageWriter;

// fade(): steps the background colour from one colour to another, line by line as the page holds it.
inline constexpr std::array<std::string_view, 25> kFadeScript = {
    R"(<SCRIPT LANGUAGE="JavaScript">)",
    R"(<!--)",
    R"(function toHex(dec) {)",
    R"(    hexCharacters = "0123456789ABCDEF";)",
    R"(    if (dec < 0))",
    R"(            return "00";)",
    R"(if (dec > 255))",
    R"(                return "FF";)",
    R"(        i = Math.floor(dec / 16);)",
    R"(        j = dec % 16;)",
    R"(        return hexCharacters.charAt(i) + hexCharacters.charAt(j);)",
    R"(})",
    R"(function setbgColor(red, green, blue) {)",
    R"(         document.bgColor = "#" + toHex(red) + toHex(green) + toHex(blue);)",
    R"(})",
    R"(function fade(sred, sgreen, sblue, ered, egreen, eblue, step) {)",
    R"(        for(var i = 0; i <= step; ++i) {)",
    R"(                red = Math.floor(sred * ((step - i) / step) + ered * (i / step));)",
    R"(                green = Math.floor(sgreen * ((step - i) / step) + egreen * (i / step));)",
    R"(                blue = Math.floor(sblue * ((step - i) / step) + eblue * (i / step));)",
    R"(                setbgColor(red, green, blue);)",
    R"(        })",
    R"(})",
    R"(// -->)",
    R"(</SCRIPT>)",
};
static_assert(kFadeScript.size() == 25);

// Makes one PageWriter line of each array element, so the elements carry no line ends of their
// own.
void writeFadeScript(PageWriter& page);

}  // namespace mp3tohtml
