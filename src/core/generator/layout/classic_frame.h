#pragma once

#include <optional>
#include <string_view>

namespace mp3tohtml {

class Clock;
class PageWriter;
struct PageOptions;
struct PageTexts;

// The classic page's lines around its rows, byte for byte: the opening up to the table's key row,
// and the closing after the last row. The user's texts go in unchanged, as they may carry markup.

// With a playlist, its "Play all" link to playAll stands between the heading and the table.
void writeClassicOpening(PageWriter& page, const PageOptions& options, const PageTexts& texts,
                         std::optional<std::string_view> playAll);

// The clock is read only for the creation line; a page the run recognises as its own ends with a
// comment that tells it from a page written by hand.
void writeClassicClosing(PageWriter& page, const PageOptions& options, const PageTexts& texts, Clock& clock,
                         bool recognised);

}  // namespace mp3tohtml
