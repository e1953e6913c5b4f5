#pragma once

namespace mp3tohtml {

class PageWriter;
struct PageTexts;
struct PageOptions;

// The heading (when there is one) and the table's start tag, on one line.
void writeHeadingLine(PageWriter& page, const PageTexts& texts);

// The centred marquee inside the table, before the key row.
void writeTopMarquee(PageWriter& page, const PageOptions& options);

}  // namespace mp3tohtml
