#pragma once

#include <string>

#include "ports/clock.h"

namespace mp3tohtml {

class PageWriter;
struct PageTexts;
struct PageOptions;

// "</TABLE><P><CENTER>foot</CENTER></BODY></HTML>", or "</TABLE>" for an empty footer.
void writeFooterLine(PageWriter& page, const PageTexts& texts);
// "<P><MARQUEE>text</MARQUEE><P>", not centred.
void writeBottomMarquee(PageWriter& page, const PageOptions& options);
// "<P><CENTER><TT>Page Created on mm-dd-yyyy at hh:mm:ss</TT></CENTER><P>".
void writeCreationLine(PageWriter& page, const DateTime& when);
// "</BODY></HTML>", also after a footer that closed them already.
void writeEndLine(PageWriter& page);

std::string formatDate(const DateTime& when);  // mm-dd-yyyy
std::string formatTime(const DateTime& when);  // hh:mm:ss, 24-hour

}  // namespace mp3tohtml
