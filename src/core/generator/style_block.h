#pragma once

namespace mp3tohtml {

class PageWriter;
struct PageOptions;

// The five lines of the link style sheet: link colour and hover background.
void writeStyleBlock(PageWriter& page, const PageOptions& options);

}  // namespace mp3tohtml
