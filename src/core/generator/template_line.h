#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

class PageWriter;

// A template is a text in which "*" stands for a double quote.

// Writes textin, converted, as one page line.
void spam(PageWriter& page, std::string_view textin);

// textin converted, written nowhere.
std::string convertd(std::string_view textin);
void appendConvertd(std::string& out, std::string_view textin);

}  // namespace mp3tohtml
