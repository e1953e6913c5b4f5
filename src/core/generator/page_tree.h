#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/generate_index_page.h"
#include "generator/subdirectory_plan.h"

namespace mp3tohtml {

// What a page of a recursive run adds to the classic one.
struct PageExtras {
  std::string relativeAddress;           // its path below the starting directory, encoded, "/" after each
  std::vector<std::string> trail;        // that path's directory names, from the top down
  std::vector<std::string> directories;  // subdirectories linked before the files, in list order
  bool recognised = false;               // ends with the recognition line
};

// The extras of the page of a directory at `relativeAddress` (the names `trail` below the
// starting directory) whose subdirectories are `level`.
PageExtras treePageExtras(const std::vector<Subdirectory>& level, std::string relativeAddress,
                          std::vector<std::string> trail);

// The address of the subdirectory `name` relative to the starting directory, below `relative`.
std::string subdirectoryAddress(std::string_view relative, std::string_view name, bool standardLinks);

// Writes one page of the tree as requested, its entries read through `directory`.
using TreePageWriter =
    std::function<GenerationResult(const PageRequest& request, const PageExtras& extras, Directory& directory)>;

// A recursive run below the starting directory `top`: every subdirectory planned before the page
// above links it, then written pre-order in list order, each page with the starting page's
// options and texts.
// Each subdirectory is opened from its parent's descriptor without following a symlink; its page
// is read through a directory that is the one its listing came from.
class PageTree {
 public:
  PageTree(Directory& top, const PageRequest& start);

  // Plans the starting directory's subdirectories; the extras of its page.
  PageExtras start();
  // Every page below the starting one.
  void writeBelow(const TreePageWriter& write);

  const std::vector<WrittenPage>& written() const { return written_; }
  const std::vector<std::string>& reports() const { return reports_; }
  bool failed() const { return failed_; }

 private:
  void writeLevel(Directory& parent, std::vector<Subdirectory>& level, const std::string& relative,
                  const std::vector<std::string>& trail, unsigned depth, const TreePageWriter& write);
  void fail(std::string report);

  Directory& top_;
  const PageRequest& start_;
  std::string_view outputName_;
  PlanSettings settings_;
  std::vector<Subdirectory> topLevel_;
  std::vector<WrittenPage> written_;
  std::vector<std::string> reports_;
  bool failed_ = false;
};

}  // namespace mp3tohtml
