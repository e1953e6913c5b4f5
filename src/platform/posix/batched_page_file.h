#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/page_target.h"
#include "ports/page_file.h"

namespace mp3tohtml {

// One file of a SyncedPageBatch. Its bytes are compared, as they come, with those of the regular
// file at its name; while they are the same they are only held (up to kHeldMost, then they go to
// the temporary all the same), so a page that turns out unchanged costs no temporary, no write and
// no sync. Committed, it waits in its temporary, complete, for the batch to put it in place.
class BatchedPageFile final : public PageFile {
 public:
  static constexpr std::size_t kHeldMost = 1 << 20;

  // The directory of `heldDirectory` (a descriptor that stays open until open() has copied it),
  // or, without one, the one its path names, below `root` as a confined page file reaches it.
  BatchedPageFile(int heldDirectory, std::string root) : heldDirectory_(heldDirectory), root_(std::move(root)) {}
  ~BatchedPageFile() override { abandon(); }
  BatchedPageFile(const BatchedPageFile&) = delete;
  BatchedPageFile& operator=(const BatchedPageFile&) = delete;

  IoStatus open(std::string_view directory, std::string_view name) override;
  IoStatus write(std::string_view bytes) override;
  IoStatus commit() override;
  void abandon() noexcept override;
  void allowDifference(std::uint64_t offset, std::size_t length) override;
  bool leftUnchanged() const override { return unchanged_; }

  // Committed, and waiting for its batch.
  bool ready() const { return ready_; }
  dev_t device() const { return device_; }
  int directory() const { return target_.directory(); }
  int temporary() const { return target_.temporary(); }
  // At its name now, every descriptor closed.
  IoStatus putInPlace();
  IoStatus failure(int error) const { return target_.failure(error); }

 private:
  bool stillSame(std::string_view bytes);
  IoStatus spill();

  int heldDirectory_;
  std::string root_;
  PageTarget target_;
  bool opened_ = false;
  FileDescriptor old_;  // the regular file at the name, while the new bytes are the same so far
  std::uint64_t oldSize_ = 0;
  bool same_ = false;
  std::uint64_t received_ = 0;  // bytes handed to write()
  std::string held_;            // bytes not written yet, all the same as the old file's
  std::string scratch_;
  std::vector<std::pair<std::uint64_t, std::size_t>> allowed_;
  bool unchanged_ = false;
  bool ready_ = false;
  dev_t device_ = 0;
};

}  // namespace mp3tohtml
