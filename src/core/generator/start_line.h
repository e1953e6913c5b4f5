#pragma once

namespace mp3tohtml {

class PageWriter;
struct PageTexts;
struct PageOptions;

// "<HTML><HEAD><TITLE>title</TITLE>", or "<HTML>" for an empty title.
void writeStartLine(PageWriter& page, const PageTexts& texts);

// "<BODY" with the fade calls the options ask for (unload before load), then ">".
void writeBodyLine(PageWriter& page, const PageOptions& options);

}  // namespace mp3tohtml
