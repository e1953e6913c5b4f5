#include "platform/posix/synced_page_batch.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/batched_page_file.h"
#include "platform/posix/posix_directory.h"

namespace mp3tohtml {

namespace {

// Descriptors kept for what a run holds besides: the standard streams, the starting directory
// and its page's files, a library's own.
constexpr std::size_t kReserved = 16;
// What one thread holds for a moment: a directory being listed or reopened, the old page and
// playlist read for comparison, a file read for its facts.
constexpr std::size_t kPerThread = 4;

// Directories whose renames settle() syncs one by one; past this, a syncfs does it at once.
constexpr std::size_t kFewDirectories = 8;

}  // namespace

SyncedPageBatch::SyncedPageBatch(std::size_t descriptors) : descriptors_(descriptors) {}

// A file waiting for the commit holds its temporary and its directory. A quarter of the rest goes
// to the files' temporaries, a quarter to their directories, a quarter to directories waiting
// and a quarter to the threads.
PageBatch::Room SyncedPageBatch::room(unsigned threads) const {
  const std::size_t rest = descriptors_ > kReserved ? descriptors_ - kReserved : 0;
  Room room;
  room.files = std::max<std::size_t>(rest / 4, 2);
  room.directories = std::max<std::size_t>(rest / 4, 1);
  room.threads = static_cast<unsigned>(std::clamp<std::size_t>(rest / 4 / kPerThread, 1, std::max(threads, 1u)));
  return room;
}

std::unique_ptr<PageFile> SyncedPageBatch::newFile(Directory& where) {
  const auto* posix = dynamic_cast<const PosixDirectory*>(&where);
  return std::make_unique<BatchedPageFile>(posix ? posix->descriptor() : -1, root_);
}

std::vector<IoStatus> SyncedPageBatch::commit(std::span<const CommitGroup> groups) {
  // One sync a file system, for the bytes of every file here and the renames of the commit before.
  std::map<dev_t, int> systems;
  for (const CommitGroup& group : groups) {
    for (PageFile* file : group) {
      const auto* batched = dynamic_cast<const BatchedPageFile*>(file);
      if (batched && batched->ready()) systems.emplace(batched->device(), batched->temporary());
    }
  }
  for (const auto& [device, held] : unsettled_) systems.emplace(device, held.get());
  std::map<dev_t, int> unsynced;
  for (const auto& [device, fd] : systems) {
    if (::syncfs(fd) != 0) unsynced.emplace(device, errno);
  }
  unsettled_.clear();
  renamedIn_.clear();
  renamedIds_.clear();
  renamedInMany_ = false;

  std::vector<IoStatus> statuses;
  statuses.reserve(groups.size());
  for (const CommitGroup& group : groups) {
    IoStatus status;
    for (PageFile* file : group) {
      auto* batched = dynamic_cast<BatchedPageFile*>(file);
      if (!status || !batched || !batched->ready()) {
        // After a failure of its group, or never committed: nothing of it goes in place.
        if (status) status = IoStatus::failure("a page of the batch was not complete");
        file->abandon();
        continue;
      }
      if (const auto failed = unsynced.find(batched->device()); failed != unsynced.end()) {
        status = batched->failure(failed->second);
        batched->abandon();
        continue;
      }
      if (!unsettled_.contains(batched->device())) {
        unsettled_.emplace(batched->device(), FileDescriptor(::fcntl(batched->directory(), F_DUPFD_CLOEXEC, 0)));
      }
      noteRenamedIn(batched->directory());
      status = batched->putInPlace();
    }
    statuses.push_back(std::move(status));
  }
  return statuses;
}

void SyncedPageBatch::noteRenamedIn(int directory) {
  if (renamedInMany_) return;
  struct stat st {};
  if (::fstat(directory, &st) != 0) {
    renamedInMany_ = true;
    return;
  }
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  for (const auto& known : renamedIds_) {
    if (known == id) return;
  }
  if (renamedIds_.size() == kFewDirectories) {
    renamedInMany_ = true;
    renamedIn_.clear();
    renamedIds_.clear();
    return;
  }
  renamedIds_.push_back(id);
  renamedIn_.emplace_back(::fcntl(directory, F_DUPFD_CLOEXEC, 0));
}

void SyncedPageBatch::settle() {
  bool synced = !renamedInMany_;
  for (const FileDescriptor& directory : renamedIn_)
    synced = synced && directory.valid() && ::fsync(directory.get()) == 0;
  if (!synced) {
    for (const auto& [device, held] : unsettled_) {
      if (held.valid()) ::syncfs(held.get());
    }
  }
  unsettled_.clear();
  renamedIn_.clear();
  renamedIds_.clear();
  renamedInMany_ = false;
}

}  // namespace mp3tohtml
