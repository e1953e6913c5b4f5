#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/name_list.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// The line that ends every page a recursive run writes, and that tells a page of ours from one
// somebody wrote by hand (the playlist's own form of it is beside its writer).
inline constexpr std::string_view kRecognitionComment = "<!-- mp3tohtml -->";
inline constexpr std::string_view kPageRecognitionEnding = "<!-- mp3tohtml -->\r\n";

// Pages go at most this many levels below the starting directory.
inline constexpr unsigned kMaxDepth = 32;

// How a file already standing where a page goes was written.
enum class Ownership { absent, ours, foreign };

// A regular file whose last bytes are `ending` is ours; anything else standing at `name` in the
// directory (a file without the line, one that cannot be read, a directory, a broken symlink) is
// foreign.
Ownership judgeOwnership(Directory& directory, std::string_view name, std::string_view ending);

// What becomes of one subdirectory, decided before the page above it links it.
struct Subdirectory {
  enum class Fate { page, leftAlone, failed };

  std::string name;
  std::string directory;       // the path its page is written in
  DirectoryIdentity identity;  // of the directory listed, which its page must be read from too
  Fate fate = Fate::page;
  bool linked = false;  // gets a row on the page above: it gets a page, or keeps its own
  NameList files;
  NameList subdirectories;  // empty at the depth limit
  std::string report;       // for the left-alone and the failed
};

struct PlanSettings {
  std::string_view outputName;
  bool playlist = false;
  bool force = false;
};

// The subdirectories `names` of `parent` (at the path `parentPath`), `depth` levels below the
// starting directory, each opened from it, listed, judged and closed again: a level may hold
// more subdirectories than a process may hold descriptors.
std::vector<Subdirectory> planSubdirectories(Directory& parent, std::string_view parentPath, const NameList& names,
                                             unsigned depth, const PlanSettings& settings);

}  // namespace mp3tohtml
