#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/name_list.h"

namespace mp3tohtml {

class FileSystem;

// The line that ends every page a recursive run writes, and that tells a page of ours from one
// somebody wrote by hand (the playlist's own form of it is beside its writer).
inline constexpr std::string_view kRecognitionComment = "<!-- mp3tohtml -->";
inline constexpr std::string_view kPageRecognitionEnding = "<!-- mp3tohtml -->\r\n";

// Pages go at most this many levels below the starting directory.
inline constexpr unsigned kMaxDepth = 32;

// How a file already standing where a page goes was written.
enum class Ownership { absent, ours, foreign };

// A regular file whose last bytes are `ending` is ours; anything else standing at path (a file
// without the line, one that cannot be read, a directory, a broken symlink) is foreign.
Ownership judgeOwnership(FileSystem& files, const std::string& path, std::string_view ending);

// What becomes of one subdirectory, decided before the page above it links it.
struct Subdirectory {
  enum class Fate { page, leftAlone, failed };

  std::string name;
  std::string directory;  // the path its page is written in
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

// The subdirectories `names` of directory, `depth` levels below the starting directory, each
// listed and judged.
std::vector<Subdirectory> planSubdirectories(FileSystem& files, std::string_view directory, const NameList& names,
                                             unsigned depth, const PlanSettings& settings);

// directory "/" name, without doubling a "/" the directory ends with.
std::string childPath(std::string_view directory, std::string_view name);

}  // namespace mp3tohtml
