#pragma once

#include <cstdint>
#include <string>

namespace mp3tohtml {

// A file size as the classic page shows it: decimal digits, with thousands commas when
// commas is on.
void appendSizeText(std::string& out, std::uint64_t bytes, bool commas);

// A file size as the modern page shows it, as the desktop's file manager does (GLib's
// g_format_size): below 1000 "N bytes" ("1 byte"), above in SI units of 1000 with one decimal:
// "1.0 kB", "4.2 MB", up to "EB".
void appendDesktopSize(std::string& out, std::uint64_t bytes);

}  // namespace mp3tohtml
