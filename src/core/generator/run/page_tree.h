#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/library_block.h"
#include "generator/run/generate_index_page.h"
#include "generator/run/subdirectory_plan.h"

namespace mp3tohtml {

// What a page of a recursive run adds to the classic one.
struct PageExtras {
  std::string relativeAddress;           // its path below the starting directory, encoded, "/" after each
  std::vector<std::string> trail;        // that path's directory names, from the top down
  std::vector<std::string> directories;  // subdirectories linked before the files, in list order
  // A page of a tree: the classic page ends with the recognition line (a modern page always does),
  // and the modern page has a breadcrumb.
  bool recognised = false;
  // The modern page's library: the folders below it, and the id of the tree (the page's own
  // directory's when empty).
  const PageLibrary* library = nullptr;
  std::string treeId;
};

// The extras of the page of a directory at `relativeAddress` (the names `trail` below the
// starting directory) whose subdirectories are `level`.
PageExtras treePageExtras(const std::vector<Subdirectory>& level, std::string relativeAddress,
                          std::vector<std::string> trail);

// The address of the subdirectory `name` relative to the starting directory, below `relative`.
std::string subdirectoryAddress(std::string_view relative, std::string_view name, bool standardLinks);

struct PageServices;

// A recursive run below the starting directory `top`, every page with the starting page's
// options and texts, through the services' page batch.
// Each subdirectory is opened from its parent's descriptor without following a symlink, and its
// page is written from the very directory its listing came from. Directories are worked on by
// `threads` threads at once, and a directory's page is written only once the pages of its
// subdirectories are in place (or failed), so that it links exactly those that are there: a
// parent never links a subpage that its run could not write, unless an earlier page of that
// subdirectory stays. The pages go in place in batches of many directories, the starting page
// last; a page whose bytes have not changed is left as it is.
// Running out of descriptors or memory (ReadingStopped, std::bad_alloc) stops the run: it is
// thrown from run() once every thread has stopped, and the starting page is not written.
class PageTree {
 public:
  PageTree(Directory& top, const PageRequest& start, const RunServices& run);
  ~PageTree();
  PageTree(const PageTree&) = delete;
  PageTree& operator=(const PageTree&) = delete;

  // The starting page's result, with the subpages and reports of the tree below it. The starting
  // page is written with the caller's progress, on the calling thread.
  GenerationResult run(Progress& progress);

 private:
  class Work;
  Directory& top_;
  const PageRequest& start_;
  const RunServices& run_;
};

}  // namespace mp3tohtml
