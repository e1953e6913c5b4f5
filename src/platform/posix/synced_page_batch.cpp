#include "platform/posix/synced_page_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/batched_page_file.h"
#include "platform/posix/posix_directory.h"
#include "threads/workers.h"

namespace mp3tohtml {

namespace {

// Descriptors kept for what a run holds besides: the standard streams, the starting directory
// and its page's files, a library's own.
constexpr std::size_t kReserved = 16;
// What one thread holds for a moment: a directory being listed or reopened, the old page and
// playlist read for comparison, a file read for its facts.
constexpr std::size_t kPerThread = 4;

// Directories whose renames are synced one by one; past this, a syncfs does it at once.
constexpr std::size_t kFewDirectories = 8;
// Groups worth a thread of their own when a batch is put in place: fewer cost more to start one.
constexpr std::size_t kGroupsAThread = 64;
// Files of a commit synced one by one (fdatasync); past this, a syncfs of their file system. A
// syncfs writes out every other program's dirty data on that file system too: on a disk busy with
// an upload it took 120-135 ms where eight fdatasync calls mostly took some 5. On an idle disk eight
// fdatasync calls cost about what one syncfs does (3.7 and 3.1 ms for files of 20 KB), sixteen a
// third more, so larger commits (a tree's) keep the syncfs.
constexpr std::size_t kFewFiles = 8;

}  // namespace

SyncedPageBatch::SyncedPageBatch(std::size_t descriptors, WorkerPool* pool)
    : descriptors_(descriptors), pool_(pool), placers_(pool ? pool->working() + 1 : 1) {}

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
  std::vector<const BatchedPageFile*> ready;
  for (const CommitGroup& group : groups) {
    for (PageFile* file : group) {
      const auto* batched = dynamic_cast<const BatchedPageFile*>(file);
      if (batched && batched->ready()) ready.push_back(batched);
    }
  }
  // The bytes of every file here made durable, and the renames of the commit before, which go
  // first so that a parent is never on the disk before its subpages.
  const std::map<const BatchedPageFile*, int> unsynced = ready.size() <= kFewFiles ? syncEach(ready) : syncAll(ready);

  // What the next sync or settle() must cover, before any rename: a group placed after a failure
  // of its own only counts a directory more than needed.
  for (const CommitGroup& group : groups) {
    for (PageFile* file : group) {
      const auto* batched = dynamic_cast<const BatchedPageFile*>(file);
      if (!batched || !batched->ready() || unsynced.contains(batched)) continue;
      if (!unsettled_.contains(batched->device())) {
        unsettled_.emplace(batched->device(), FileDescriptor(::fcntl(batched->directory(), F_DUPFD_CLOEXEC, 0)));
      }
      noteRenamedIn(batched->directory());
    }
  }
  std::vector<IoStatus> statuses(groups.size());
  placeInParallel(groups.size(), [&](std::size_t i) { statuses[i] = place(groups[i], unsynced); });
  return statuses;
}

// The groups of one batch are in directories of their own and no group waits for another (a
// parent's page never shares its subpages' batch), so their links and renames, each a few
// directory updates, are spread over threads: on one they take about half as long as the sync.
void SyncedPageBatch::placeInParallel(std::size_t count, const std::function<void(std::size_t)>& placeOne) const {
  std::atomic<std::size_t> next{0};
  const auto placeSome = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) placeOne(i);
  };
  runAlongside(static_cast<unsigned>(std::min<std::size_t>(placers_, count / kGroupsAThread)), placeSome, pool_);
}

IoStatus SyncedPageBatch::place(const CommitGroup& group, const std::map<const BatchedPageFile*, int>& unsynced) {
  IoStatus status;
  for (PageFile* file : group) {
    auto* batched = dynamic_cast<BatchedPageFile*>(file);
    if (!status || !batched || !batched->ready()) {
      // After a failure of its group, or never committed: nothing of it goes in place.
      if (status) status = IoStatus::failure("a page of the batch was not complete");
      file->abandon();
      continue;
    }
    if (const auto failed = unsynced.find(batched); failed != unsynced.end()) {
      status = batched->failure(failed->second);
      batched->abandon();
      continue;
    }
    status = batched->putInPlace();
  }
  return status;
}

// One syncfs a file system, for the files and the renames before them alike.
std::map<const BatchedPageFile*, int> SyncedPageBatch::syncAll(const std::vector<const BatchedPageFile*>& files) {
  std::map<dev_t, int> systems;
  for (const BatchedPageFile* file : files) systems.emplace(file->device(), file->temporary());
  for (const auto& [device, held] : unsettled_) systems.emplace(device, held.get());
  std::map<dev_t, int> failedOn;
  for (const auto& [device, fd] : systems) {
    if (::syncfs(fd) != 0) failedOn.emplace(device, errno);
  }
  forgetRenames();
  std::map<const BatchedPageFile*, int> unsynced;
  for (const BatchedPageFile* file : files) {
    if (const auto failed = failedOn.find(file->device()); failed != failedOn.end())
      unsynced.emplace(file, failed->second);
  }
  return unsynced;
}

// The renames before by fsync of their few directories (else a syncfs of their file systems,
// which does for the files on them too), then each file by fdatasync.
std::map<const BatchedPageFile*, int> SyncedPageBatch::syncEach(const std::vector<const BatchedPageFile*>& files) {
  const std::map<dev_t, int> systems = syncRenames();
  std::map<const BatchedPageFile*, int> unsynced;
  for (const BatchedPageFile* file : files) {
    if (const auto synced = systems.find(file->device()); synced != systems.end()) {
      if (synced->second != 0) unsynced.emplace(file, synced->second);
    } else if (::fdatasync(file->temporary()) != 0) {
      unsynced.emplace(file, errno);
    }
  }
  return unsynced;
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

void SyncedPageBatch::settle() { syncRenames(); }

// The renames so far made durable: by fsync of their directories while they are few, else by a
// syncfs of each file system they are on, which these map to 0, or to the reason it failed.
std::map<dev_t, int> SyncedPageBatch::syncRenames() {
  bool synced = !renamedInMany_;
  for (const FileDescriptor& directory : renamedIn_)
    synced = synced && directory.valid() && ::fsync(directory.get()) == 0;
  std::map<dev_t, int> systems;
  if (!synced) {
    for (const auto& [device, held] : unsettled_) {
      if (!held.valid()) {
        systems.emplace(device, EBADF);
      } else {
        systems.emplace(device, ::syncfs(held.get()) == 0 ? 0 : errno);
      }
    }
  }
  forgetRenames();
  return systems;
}

void SyncedPageBatch::forgetRenames() {
  unsettled_.clear();
  renamedIn_.clear();
  renamedIds_.clear();
  renamedInMany_ = false;
}

}  // namespace mp3tohtml
