#pragma once

namespace mp3tohtml {

class PageWriter;
struct PageOptions;

// The header row of the table: Number, Song, Size in bytes.
void writeTableKeyRow(PageWriter& page, const PageOptions& options);

}  // namespace mp3tohtml
