#pragma once

#include <string>

namespace mp3tohtml {

// The classic page, or the modern one: a player, tag columns, sorting and a filter in one file.
enum class PageStyle { classic, modern };

// Choices beyond the classic page, all off by default: with the defaults the page is byte for
// byte the classic one.
struct AdvancedOptions {
  bool standardLinks = false;    // RFC 3986 percent-encoding of names, charset declared
  std::string linkPrefix = "/";  // addresses start with it; starts and ends with "/"
  bool utf8 = false;             // the page in UTF-8 instead of Windows-1252
  bool accurateInfo = false;     // bitrate, sampling rate and tags from the real stream
  bool playlist = false;         // also index.m3u, linked by "Play all"
  bool recursive = false;        // a page in every subdirectory too
  bool force = false;            // a recursive run replaces pages this program did not write
  PageStyle style = PageStyle::classic;
};

// A page in UTF-8 or with accurate details shows tag texts as they are, not by the classic
// field cleaning, which drops every letter beyond ASCII.
inline bool showsUnicodeTags(const AdvancedOptions& advanced) { return advanced.utf8 || advanced.accurateInfo; }

}  // namespace mp3tohtml
