#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "generator/facts_source.h"
#include "options/page_options.h"

namespace mp3tohtml {

class FileSystem;
class PageFile;
class Clock;
class Shell;
class MessageBox;
class modMP3Header;

struct GeneratorServices {
  FileSystem& files;
  PageFile& page;
  Clock& clock;
  Shell& shell;          // opens the written page
  MessageBox& messages;  // "Unexpected Error"
  PageFile* playlist = nullptr;  // index.m3u, needed when playlists are on
};

// What a window follows of a run; the command line ignores it.
class GenerationObserver {
 public:
  virtual ~GenerationObserver() = default;
  // The walk made `index` the list's selected entry; the window raises its click handling here
  // (which, with `searching` on, only copies the directory into `displayed`).
  virtual void entrySelected(std::size_t index) { (void)index; }
  // Text4 holds a new row count.
  virtual void indexCountChanged() {}
};

struct WrittenPage {
  std::string path;  // directory, "/", output name
  std::uint64_t rows = 0;
};

struct GenerationResult {
  bool written = false;
  std::uint64_t rows = 0;
  std::string pagePath;  // directory, "/", output name
  std::string error;     // the reason, when not written
  // One line each for subdirectories a recursive run left alone or could not write.
  std::vector<std::string> reports;
  // A recursive run's pages below the starting one, in the order written.
  std::vector<WrittenPage> subpages;
  bool subdirectoryFailed = false;  // some subdirectory could not be listed or written
};

// "Auto HTML": writes the page of state.File1 into state.txtpath, replacing an earlier page only
// once the new one is complete, then hands it to the shell. `searching` is cleared on every path.
// Running out of memory is a failed run ("out of memory"), as a page that cannot be written is.
GenerationResult generateIndexPage(AppState& state, PageOptions& options, modMP3Header& header,
                                   GeneratorServices& services, GenerationObserver& observer);

// The same run with the entries' facts gathered by a source of the caller's choice (the page is
// byte for byte the same whichever source gathers them).
GenerationResult generateIndexPage(AppState& state, PageOptions& options, modMP3Header& header,
                                   GeneratorServices& services, GenerationObserver& observer,
                                   const FactsSourceFactory& makeFacts);

}  // namespace mp3tohtml
