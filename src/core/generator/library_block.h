#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml {

class PageWriter;

// The library block of a modern page: an inert JSON element after its table that holds every
// playable track of the folders below the page, for its script to search and play across them.
//   {"v":1,"tree":ID,"top":ADDRESS,"page":NAME,"dirs":[[PARENT,ADDRESS,NAME],...],
//    "tracks":[[DIR,HREF,TEXT,ARTIST,ALBUM,YEAR,GENRE,SECONDS],...]}
// "dirs" holds the folders depth first as their pages' folder rows list them, each by the index
// of its parent folder (-1 for the page's own) and its link segment (or, with "absolute", its
// whole address); "tracks" holds their tracks in the folders' order, each folder's as its page
// writes them. The page's own tracks are its rows and not in the block.

// What a track's entry is made of: its row's address and texts as read.
struct LibraryTrack {
  std::string_view href;  // as its row links it, encoded
  std::string_view name;  // the file's name, shown when it has no title
  std::string_view title;
  std::string_view artist;
  std::string_view album;
  std::string_view year;
  std::string_view genre;
  std::optional<int> seconds;
};

// Appends the track's entry as a folder's tracks hold it (see LibraryFolder): the texts as the
// page shows them, the entry without its folder's index.
void appendLibraryTrack(std::string& out, const LibraryTrack& track);

// One folder below a page, as the block lists it.
struct LibraryFolder {
  std::int64_t parent = -1;  // in the library, or -1 for the page's own folder
  std::string address;       // a JSON string
  std::string name;          // a JSON string
  std::string tracks;        // its entries, each from appendLibraryTrack()
};

// The folders below one page, for its block.
class PageLibrary {
 public:
  // A subfolder of the page with its own tracks and the library of its page, which it takes: the
  // address is its link segment as the page's folder row writes it, or its whole address.
  void add(std::string_view address, std::string_view name, std::string tracks, PageLibrary below);

  const std::vector<LibraryFolder>& folders() const { return folders_; }

 private:
  std::vector<LibraryFolder> folders_;
};

// What the block says besides the folders.
struct LibraryHead {
  std::string_view tree;  // libraryTreeId() of the tree's top directory
  std::string_view top;   // the address of the tree's top page from this page
  std::string_view page;  // the file name of every page of the run
  bool absolute = false;  // every address is whole, from the link prefix on
};

// The block as a line of the page; no library stands for one with no folders.
void writeLibraryBlock(PageWriter& page, const LibraryHead& head, const PageLibrary* library);

// An id of the tree whose top directory has this resolved path, the same from run to run: 16
// lowercase hex digits of a hash, which does not give the path away.
std::string libraryTreeId(std::string_view resolvedTop);

}  // namespace mp3tohtml
