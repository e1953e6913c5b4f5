#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mp3tohtml {

// The trail of links from a page of a recursive run up to the starting page, "Home / Rock / 80s":
// one link for the starting page and each directory above this page's, which is named last,
// unlinked. trail: the directories from the starting one down to this page's, by name (empty on
// the starting page). The links are relative ("../index.html"), or with a link prefix (encoded,
// ending with "/", where the starting directory is served) absolute.
std::string breadcrumbLine(std::span<const std::string> trail, std::string_view linkPrefix,
                           std::string_view outputName);

}  // namespace mp3tohtml
