#pragma once

#include <optional>
#include <string_view>

namespace mp3tohtml {

class PageWriter;
struct PageTexts;
struct PageOptions;

// The heading (when there is one) and the table's start tag, on one line. With a playlist the
// "Play all" link to playAll stands between them, on lines of their own, so that it stays
// outside the table.
void writeHeadingLine(PageWriter& page, const PageTexts& texts, std::optional<std::string_view> playAll);

// The centred marquee inside the table, before the key row.
void writeTopMarquee(PageWriter& page, const PageOptions& options);

}  // namespace mp3tohtml
