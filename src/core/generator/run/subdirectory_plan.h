#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/name_list.h"
#include "ports/file_system.h"

namespace mp3tohtml {

// The line that ends every modern page and every page a recursive run writes, and that tells a
// page of ours from one somebody wrote by hand (the playlist's own form of it is beside its writer).
inline constexpr std::string_view kRecognitionComment = "<!-- mp3tohtml -->";
inline constexpr std::string_view kPageRecognitionEnding = "<!-- mp3tohtml -->\r\n";

// Pages go at most this many levels below the starting directory.
inline constexpr unsigned kMaxDepth = 32;

// How a file already standing where a page goes was written.
enum class Ownership { absent, ours, foreign };

// A regular file whose last bytes are `ending` is ours, and so, for the page's ending, is a modern
// page of an earlier version (known by its first and last lines); anything else standing at
// `name` in the directory (a file without the line, one that cannot be read, a directory, a
// broken symlink) is foreign. A subdirectory's plan tells a directory there apart: no page can go where it stands.
Ownership judgeOwnership(Directory& directory, std::string_view name, std::string_view ending);

struct PlanSettings {
  std::string_view outputName;
  bool playlist = false;
  bool force = false;
};

// What becomes of one subdirectory, decided before the page above it is written.
struct SubdirectoryPlan {
  enum class Fate { page, leftAlone, failed };

  Fate fate = Fate::page;
  std::unique_ptr<Directory> directory;  // for a page: the directory listed, still open
  NameList files;
  NameList subdirectories;  // empty at the depth limit
  // Something stood at the page's name: a row links it when the directory is left alone, or when
  // its page cannot be written.
  bool hadPage = false;
  std::string report;  // for the left-alone and the failed
};

// The subdirectory `name` of `parent` (at the path `parentPath`), `depth` levels below the
// starting directory: opened from it without following a symlink, listed and judged. A directory
// where its page or playlist goes fails it, with nothing below written, as it fails a run at the
// starting directory.
SubdirectoryPlan planSubdirectory(Directory& parent, std::string_view parentPath, std::string_view name, unsigned depth,
                                  const PlanSettings& settings);

// What becomes of one subdirectory of a level, decided before the page above it links it.
struct Subdirectory {
  std::string name;
  std::string directory;       // the path its page is written in
  DirectoryIdentity identity;  // of the directory listed, which its page must be read from too
  SubdirectoryPlan::Fate fate = SubdirectoryPlan::Fate::page;
  bool linked = false;  // gets a row on the page above: it gets a page, or keeps its own
  NameList files;
  NameList subdirectories;  // empty at the depth limit
  std::string report;       // for the left-alone and the failed
  using Fate = SubdirectoryPlan::Fate;
};

// The subdirectories `names` of `parent`, each planned as planSubdirectory() does and closed
// again: a level may hold more subdirectories than a process may hold descriptors.
std::vector<Subdirectory> planSubdirectories(Directory& parent, std::string_view parentPath, const NameList& names,
                                             unsigned depth, const PlanSettings& settings);

}  // namespace mp3tohtml
