#include "cli/usage_text.h"

namespace mp3tohtml {

const std::string_view kUsageText =
    R"(Usage: mp3tohtml [OPTIONS] DIRECTORY
Writes an HTML index page of the files of DIRECTORY into DIRECTORY.
With no arguments at all, starts the windows (the mp3tohtml-gui installed beside it).

Page file and texts:
  -o, --output NAME          page file name (default index.html; empty means index.html)
      --title TEXT           page title (default "Shared Files")
      --heading TEXT         heading above the table (default "Complete Directory")
      --footer TEXT          footer below the table; may be empty
Scripts:
      --[no-]javascript      scripts on the page (default on)
      --[no-]fade-in         fade the background in when the page loads (default off)
      --[no-]fade-out        fade the background out when the page is left (default on)
      --[no-]id3-popup       pop-up box with each file's ID3 tag (default off)
Rows:
      --[no-]bitrate         bitrate after each MP3 link (default off)
      --[no-]skip-partial    leave out names starting with "_" or "&" (default on)
      --[no-]commas          thousands commas in sizes (default on)
      --[no-]mark-links      marker before links to marked extensions (default on)
      --marker CHAR          the marker, zero or one character (default @)
      --marker-colour red|black          (default red)
      --marked-extensions LIST  comma-separated extensions to mark (default html,htm)
Colours:
      --[no-]css             styled links (default on)
      --hover-colour green|blue|red      (default green)
      --link-colour black|red|blue       (default black)
      --table-key-colour green|blue      (default green)
Marquee and creation time:
      --[no-]marquee         scrolling text (default off)
      --marquee-text TEXT    its text
      --marquee-position top|bottom      (default top)
      --[no-]creation-time   creation date and time at the bottom (default on)
Today's servers and files (all off by default; without them the page is the classic one):
      --standard-links       RFC 3986 link addresses (space as %20), charset declared
      --link-prefix PATH     links start with PATH, e.g. /music/rock/ (default /)
      --utf8                 write the page in UTF-8 instead of Windows-1252
      --accurate-info        bitrate, sampling rate and ID3v2 tags from the real stream
      --playlist             also write index.m3u and a "Play all" link to it
      --recursive            a page in every subdirectory too (not hidden, not symlinked)
      --force                with --recursive, replace pages this program did not write
Other:
      --open                 open the written page with the desktop's default program
  -h, --help                 show this help
      --version              show the version

Of --x and --no-x the last one given wins.
SOURCE_DATE_EPOCH (seconds since 1970, UTC) fixes the creation time, for reproducible pages.
Exit status: 0 page written, 1 the page could not be written, 2 bad usage.
)";

const std::string_view kVersionText = "mp3tohtml 1.0.0\n";

}  // namespace mp3tohtml
