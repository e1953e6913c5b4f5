#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generator/facts/facts_source.h"
#include "listing/name_list.h"
#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

class FileSystem;
class PageFile;
class PageBatch;
class Clock;
class StreamFactsCache;
class WorkerPool;

// The page's name when none is given.
inline constexpr std::string_view kDefaultPageName = "index.html";

// Everything a run writes its page from; the run changes none of it.
struct PageRequest {
  std::string_view directory;  // the page goes here, and its entries are read from here
  const NameList& listing;     // the entries, in list order
  const PageOptions& options;
  const PageTexts& texts;
  std::string_view outputName;  // empty stands for kDefaultPageName
  // Kept current as files change: the page lists neither its own file nor its playlist, as a
  // tree's pages do, since it would change with every write otherwise.
  bool watched = false;
};

// What every page of a run works through.
struct RunServices {
  FileSystem& files;
  Clock& clock;
  // Gathers the entries' facts; the page is byte for byte the same whichever source does.
  FactsSourceFactory facts = makeSerialFactsSource;
  StreamFactsCache* streamFacts = nullptr;  // streams read in earlier runs; told when the run ends
  // The pages of a recursive run, which needs one; its pages that have not changed are left alone.
  // The starting page goes through it too then, and the run's PageFiles are not written.
  PageBatch* batch = nullptr;
  unsigned threads = 1;        // a recursive run works on this many directories at once
  WorkerPool* pool = nullptr;  // the run's threads besides the caller's; none: threads of their own
};

// The files one page is written to.
struct PageFiles {
  PageFile& page;
  PageFile* playlist = nullptr;  // index.m3u, needed when playlists are on
};

// What a window or a terminal follows of the starting page's run; nothing on the page depends
// on it. The calls come in this order: pageBegun once the run begins (its request checked next),
// pageOpened once its files are open, then for each entry of the listing the walk takes in turn
// reached, rowWritten when it got a row, and walked once it is past it.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void pageBegun() {}
  virtual void pageOpened() {}
  // The walk is at entry `index` of the listing.
  virtual void reached(std::size_t) {}
  // The file `name` got the next row, written from these facts.
  virtual void rowWritten(std::string_view, const FileFacts&) {}
  // The walk is past entry `index`, which got a row or was left out; `rows` rows are written so far.
  virtual void walked(std::size_t index, std::uint64_t rows) = 0;
};

class NoProgress final : public Progress {
 public:
  void walked(std::size_t, std::uint64_t) override {}
};

struct WrittenPage {
  std::string path;  // directory, "/", output name
  std::uint64_t rows = 0;
  bool unchanged = false;       // left as it was
  std::uint64_t folders = 0;    // the subdirectories' rows, which `rows` does not count
  std::string libraryTracks{};  // a watched tree's: see GenerationResult
};

struct GenerationResult {
  bool written = false;       // the page stands complete: new, or as it was when unchanged
  bool unchanged = false;     // left as it was: its bytes (and its playlist's) were those at its name
  std::uint64_t rows = 0;     // the files' rows
  std::uint64_t folders = 0;  // the subdirectories' rows
  std::string pagePath;       // directory, "/", output name
  std::string error;          // the reason, when not written
  // On a modern page below a tree's top: its tracks as the library of the pages above holds them.
  std::string libraryTracks;
  // One line each for subdirectories a recursive run left alone or could not write.
  std::vector<std::string> reports;
  // A recursive run's pages below the starting one, in the tree's order (each directory's page
  // before those of its subdirectories, in list order).
  std::vector<WrittenPage> subpages;
  bool subdirectoryFailed = false;  // some subdirectory could not be listed or written
};

// Writes the page of the request's listing into its directory, replacing an earlier page only once
// the new one is complete; opening it, or telling why it was not written, is the caller's. Running
// out of memory is a failed run ("out of memory"), as a page that cannot be written is. An
// exception thrown by the progress leaves the earlier page and goes on to the caller.
GenerationResult generateIndexPage(const PageRequest& request, const RunServices& run, const PageFiles& files,
                                   Progress& progress);

}  // namespace mp3tohtml
