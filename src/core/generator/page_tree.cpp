/*
 * Walks the directories below a starting page depth first and has the caller's callback write a
 * page for each. start() has to run before writeBelow(), since it fills the topLevel_ that the
 * walk consumes. A directory that cannot be opened, or is no longer the one listed, is reported
 * and skipped with all below it, while its siblings go on. The outcome gathers in written_,
 * reports_ and failed_.
 */
#include "generator/page_tree.h"

#include <utility>

#include "generator/link_address.h"

namespace mp3tohtml {

// Both arguments are kept by reference and must outlive the tree. settings_ is built from
// outputName_, so that member has to stay declared before it.
PageTree::PageTree(Directory& top, const PageRequest& start)
    : top_(top), start_(start),
      outputName_(start.outputName.empty() ? kDefaultPageName : start.outputName), settings_{
                                                                                       outputName_,
                                                                                       start.options.advanced.playlist,
                                                                                       start.options.advanced.force} {}

PageExtras PageTree::start() {
  ListResult below = top_.listDirectories();
  if (!below.error.empty()) {
    // The starting page is still written, without rows for what could not be seen.
    fail(std::move(below.error));
    // topLevel_ is still empty here, so a later writeBelow() writes nothing.
    return treePageExtras(topLevel_, "", {});
  }
  topLevel_ = planSubdirectories(top_, start_.directory, below.names, 1, settings_);
  return treePageExtras(topLevel_, "", {});
}

void PageTree::writeBelow(const TreePageWriter& write) { writeLevel(top_, topLevel_, "", {}, 1, write); }

PageExtras treePageExtras(const std::vector<Subdirectory>& level, std::string relativeAddress,
                          std::vector<std::string> trail) {
  PageExtras extras;
  extras.relativeAddress = std::move(relativeAddress);
  extras.trail = std::move(trail);
  extras.recognised = true;
  for (const Subdirectory& sub : level) {
    // The others get no row, but stay in the level for writeLevel() to deal with.
    if (sub.linked) extras.directories.push_back(sub.name);
  }
  return extras;
}

// With standard links, "Rock/" and "My Band" give "Rock/My%20Band/"; the closing "/" lets the
// result serve as `relative` one level down.
std::string subdirectoryAddress(std::string_view relative, std::string_view name, bool standardLinks) {
  std::string address(relative);
  appendLinkSegment(address, name, standardLinks);
  address += '/';
  return address;
}

// Uses the level up: reports and listings are moved out of its entries, so it can be walked only
// once.
void PageTree::writeLevel(Directory& parent, std::vector<Subdirectory>& level, const std::string& relative,
                          const std::vector<std::string>& trail, unsigned depth, const TreePageWriter& write) {
  for (Subdirectory& sub : level) {
    if (sub.fate == Subdirectory::Fate::leftAlone) {
      reports_.push_back(std::move(sub.report));
      continue;
    }
    if (sub.fate == Subdirectory::Fate::failed) {
      fail(std::move(sub.report));
      continue;
    }
    // Opened again, since a level may hold more subdirectories than there are descriptors; what
    // is read must be what was listed.
    const DirectoryOpening opened = parent.openSubdirectory(sub.name);
    if (!opened.directory) {
      fail(opened.error);
      continue;
    }
    Directory& directory = *opened.directory;
    if (directory.identity() != sub.identity) {
      fail(sub.directory + ": replaced by another directory since it was listed");
      continue;
    }
    const std::string address = subdirectoryAddress(relative, sub.name, linksAreStandard(start_.options.advanced));
    std::vector<std::string> inner = trail;
    inner.push_back(sub.name);
    std::vector<Subdirectory> below =
        planSubdirectories(directory, sub.directory, sub.subdirectories, depth + 1, settings_);

    const NameList listing = std::move(sub.files);
    const PageRequest request{sub.directory, listing, start_.options, start_.texts, outputName_};
    const GenerationResult page = write(request, treePageExtras(below, address, inner), directory);
    if (page.written) {
      written_.push_back(WrittenPage{page.pagePath, page.rows});
    } else {
      // The pages further down are still wanted, and can still be written.
      fail(page.error);
    }
    // The address, the trail and the plan in `below` no longer depend on it, and `directory`
    // belongs to `opened`.
    sub = Subdirectory{};  // its listing is no longer needed on the way down
    // `opened` lives through this call, so one directory stays open for each level of depth, not
    // for each sibling.
    writeLevel(directory, below, address, inner, depth + 1, write);
  }
}

// For failures only: a directory left alone adds its report directly and does not set failed_.
void PageTree::fail(std::string report) {
  reports_.push_back(std::move(report));
  failed_ = true;
}

}  // namespace mp3tohtml
