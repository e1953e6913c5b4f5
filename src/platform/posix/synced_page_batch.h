#pragma once

#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/descriptor_limit.h"
#include "platform/posix/file_descriptor.h"
#include "ports/page_batch.h"

namespace mp3tohtml {

class BatchedPageFile;
class WorkerPool;

// The page batch of the posix platform. Its files write into the very directory a PosixDirectory
// holds (any other Directory: the one its path names); a commit makes its files durable, then
// links and renames them, each group in its order. A commit of a few files (a watch's page, the
// top of a tree) is synced by an fdatasync of each, a larger one by one syncfs for each file
// system its files are on. The renames of one commit are made durable by the syncs of the next,
// or by settle(): a parent committed after its subpages never reaches the disk before them.
// Renames into a few directories are made durable by an fsync of those directories alone.
class SyncedPageBatch final : public PageBatch {
 public:
  // The room is shared out of the descriptors the process may hold (descriptorLimit()): at most a
  // quarter of them for the temporaries. Its renames are made on the calling thread and those of
  // `pool` that are idle.
  explicit SyncedPageBatch(std::size_t descriptors, WorkerPool* pool = nullptr);
  ~SyncedPageBatch() override { settle(); }
  SyncedPageBatch(const SyncedPageBatch&) = delete;
  SyncedPageBatch& operator=(const SyncedPageBatch&) = delete;

  std::unique_ptr<PageFile> newFile(Directory& where) override;
  Room room(unsigned threads) const override;
  std::vector<IoStatus> commit(std::span<const CommitGroup> groups) override;
  void settle() override;
  void confineBelow(std::string_view root) override { root_ = root; }

 private:
  std::map<const BatchedPageFile*, int> syncAll(const std::vector<const BatchedPageFile*>& files);
  std::map<const BatchedPageFile*, int> syncEach(const std::vector<const BatchedPageFile*>& files);
  std::map<dev_t, int> syncRenames();
  void forgetRenames();
  void noteRenamedIn(int directory);
  void placeInParallel(std::size_t count, const std::function<void(std::size_t)>& placeOne) const;
  static IoStatus place(const CommitGroup& group, const std::map<const BatchedPageFile*, int>& unsynced);

  std::size_t descriptors_;
  WorkerPool* pool_;
  unsigned placers_;
  std::string root_;
  std::map<dev_t, FileDescriptor> unsettled_;  // file systems with renames not yet synced, one descriptor on each
  std::vector<FileDescriptor> renamedIn_;      // the directories of those renames, while they are few
  std::vector<std::pair<dev_t, ino_t>> renamedIds_;
  bool renamedInMany_ = false;
};

}  // namespace mp3tohtml
