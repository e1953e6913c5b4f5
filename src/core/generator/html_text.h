#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// A file name as the visible text of its link: & < > as entities, U+0001-U+001F and U+007F as
// "&#N;", U+0080-U+009F as "&#65533;", bidirectional formatting characters as U+FFFD (see
// shownText), ill-formed bytes kept as they are.
void appendLinkText(std::string& out, std::string_view name);

// A tag field inside the pop-up's script string (an attribute value): & < > as "&amp;amp;",
// "&amp;lt;", "&amp;gt;", "\" as "\\", " as "&quot;", ' as "\'", U+0000-U+001F and U+007F dropped,
// bidirectional formatting characters as U+FFFD.
void appendPopupText(std::string& out, std::string_view field);

// A file name as text of the modern page, in an element or a quoted attribute: & < > " as
// entities, each control character (C0, DEL, C1), each bidirectional formatting character and
// each byte of ill-formed UTF-8 as U+FFFD.
void appendNameText(std::string& out, std::string_view name);

// A tag text on the modern page, by the same rule but that each tab, line break (LF, VT, FF, CR,
// U+0085, U+2028, U+2029) becomes a space and every other control character is dropped. Ill-formed
// bytes are U+FFFD before anything is dropped, so no character is ever made of what was around a
// control.
void appendTagText(std::string& out, std::string_view text);

// The texts of appendNameText and appendTagText inside a JSON string in a script element: " and
// \ escaped, "<" as \u003c so that nothing can close the element, & and > as they are.
void appendJsonNameText(std::string& out, std::string_view name);
void appendJsonTagText(std::string& out, std::string_view text);

}  // namespace mp3tohtml
