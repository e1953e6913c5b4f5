#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ports/page_file.h"

namespace mp3tohtml {

class Directory;

// The files of one directory that go into place together, in this order: a playlist before the
// page that links to it.
using CommitGroup = std::vector<PageFile*>;

// Pages written many at a time. A file of the batch is complete in a temporary of its own when its
// commit() returns, and nothing is at its name until the batch's commit() has made all of the
// batch durable (a few files each by itself, many by one sync for each file system) and then renamed
// each into place. A kill at any moment leaves every file whole-old or whole-new.
// A file whose bytes turn out to be those at its name already (but for what allowDifference()
// allows) is neither written nor renamed: its commit() leaves the old file, times and all, and its
// leftUnchanged() says so. A symlink at the name is replaced all the same.
// newFile() and the files may be used from several threads; commit() and settle() from one at a
// time.
class PageBatch {
 public:
  virtual ~PageBatch() = default;

  // A file written into the very directory `where` (its open() still names the directory's path,
  // which messages show).
  virtual std::unique_ptr<PageFile> newFile(Directory& where) = 0;

  // What a run writing through the batch may hold open at once.
  struct Room {
    std::size_t files = 2;        // being written or waiting for the commit
    std::size_t directories = 1;  // held open while they wait for the pages below them
    unsigned threads = 1;         // at work at once, of those the run would start
  };
  virtual Room room(unsigned threads) const = 0;

  // Puts the groups' files in place: each file committed already (and not left unchanged), all made
  // durable first, then renamed group by group. In a group the files after one that fails are
  // abandoned. The status of each group, in order.
  virtual std::vector<IoStatus> commit(std::span<const CommitGroup> groups) = 0;

  // Makes the renames of the commits so far durable too.
  virtual void settle() = 0;

  // From now on a directory reached by its path stays below root (see PageFile::confineBelow).
  virtual void confineBelow(std::string_view root) = 0;
};

}  // namespace mp3tohtml
