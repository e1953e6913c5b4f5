#pragma once

namespace mp3tohtml {

class PageWriter;
struct AdvancedOptions;

// The charset the page is written in, right after the start line: "<meta charset="utf-8">" for a
// UTF-8 page, "<meta charset="windows-1252">" when standard links ask for a declared charset, and
// no line at all for the classic page.
void writeCharsetLine(PageWriter& page, const AdvancedOptions& advanced);

}  // namespace mp3tohtml
