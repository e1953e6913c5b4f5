/*
 * Decides while a page is being written whether it differs from the regular file at its name.
 * open() starts either comparing or writing to a temporary; write() compares until the first
 * difference, when spill() puts the held bytes into the temporary ahead of the new ones. commit()
 * then ends as unchanged, or as ready with a complete temporary that putInPlace() moves to the
 * name.
 */
#include "platform/posix/batched_page_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mp3tohtml {

IoStatus BatchedPageFile::open(std::string_view directory, std::string_view name) {
  abandon();
  unchanged_ = false;
  allowed_.clear();
  received_ = 0;
  // A refusal to replace the page matters only once it has new bytes.
  const IoStatus opened = target_.open(root_, directory, name, heldDirectory_, true);
  // The descriptor serves one open() only; a later one goes by the path.
  heldDirectory_ = -1;
  if (!opened) return opened;
  opened_ = true;
  if (target_.replacesRegularFile()) {
    const std::string named = target_.name();
    // O_NOFOLLOW refuses a symlink at the name and O_NONBLOCK keeps a FIFO from stalling the open;
    // fstat() then judges the file actually opened.
    old_ = FileDescriptor(
        ::openat(target_.directory(), named.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    same_ = old_.valid() && ::fstat(old_.get(), &st) == 0 && S_ISREG(st.st_mode);
    oldSize_ = same_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  }
  if (same_) return {};
  old_ = FileDescriptor();
  const IoStatus created = target_.createTemporary(Temporary::unnamedFirst);
  if (!created) abandon();
  return created;
}

void BatchedPageFile::allowDifference(std::uint64_t offset, std::size_t length) {
  allowed_.emplace_back(offset, length);
}

// The old file's bytes at the same place, read now, with the allowed spans taken from the new
// ones: then one comparison says it.
bool BatchedPageFile::stillSame(std::string_view bytes) {
  // With oldSize_ 100 and received_ 90, a write of 11 bytes already differs, while one of 10 is
  // compared.
  if (received_ + bytes.size() > oldSize_) return false;
  scratch_.resize(bytes.size());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(old_.get(), scratch_.data() + done, bytes.size() - done, static_cast<off_t>(received_ + done));
    if (n < 0 && errno == EINTR) continue;
    // 0 means the old file has shrunk since open(), which counts as a difference.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  const std::uint64_t end = received_ + bytes.size();
  for (const auto& [offset, length] : allowed_) {
    // Clips the span to this write: with received_ 100, 50 bytes and a span of 20 at 90, from is
    // 100 and to is 110, so the first 10 bytes are excused.
    const std::uint64_t from = std::max(offset, received_);
    const std::uint64_t to = std::min(offset + length, end);
    if (from < to) std::memcpy(scratch_.data() + (from - received_), bytes.data() + (from - received_), to - from);
  }
  return std::memcmp(scratch_.data(), bytes.data(), bytes.size()) == 0;
}

// Makes the temporary even when nothing is held, as commit() needs one for its fstat().
IoStatus BatchedPageFile::spill() {
  if (!target_.hasTemporary()) {
    const IoStatus created = target_.createTemporary(Temporary::unnamedFirst);
    if (!created) return created;
  }
  const IoStatus written = target_.writeTemporary(held_);
  held_.clear();
  held_.shrink_to_fit();
  return written;
}

IoStatus BatchedPageFile::write(std::string_view bytes) {
  if (!opened_) return target_.failure(EBADF);
  if (same_ && !stillSame(bytes)) {
    same_ = false;
    old_ = FileDescriptor();
  }
  // Added after stillSame(), which takes the old total as the place of these bytes.
  received_ += bytes.size();
  // Past kHeldMost the bytes move to the temporary while same_ stays true and the comparison goes
  // on.
  if (!target_.hasTemporary() && (!same_ || held_.size() + bytes.size() > kHeldMost)) {
    const IoStatus spilled = spill();
    if (!spilled) return spilled;
  }
  if (target_.hasTemporary()) return target_.writeTemporary(bytes);
  held_.append(bytes);
  return {};
}

IoStatus BatchedPageFile::commit() {
  if (!opened_) return target_.failure(EBADF);
  // The length must agree too: a page that stopped early matches only the start of the old file.
  if (same_ && received_ == oldSize_) {
    unchanged_ = true;
    abandon();  // a temporary that took bytes beyond kHeldMost has no name: closing it is all
    return {};
  }
  old_ = FileDescriptor();
  const IoStatus spilled = spill();
  struct stat st {};
  if (!spilled || ::fstat(target_.temporary(), &st) != 0) {
    const IoStatus failed = spilled ? target_.failure(errno) : spilled;
    abandon();
    return failed;
  }
  device_ = st.st_dev;
  ready_ = true;
  return {};
}

IoStatus BatchedPageFile::putInPlace() {
  const IoStatus placed = target_.putInPlace();
  if (!placed) {
    abandon();
    return placed;
  }
  target_.close();
  opened_ = false;
  ready_ = false;
  return {};
}

void BatchedPageFile::abandon() noexcept {
  target_.abandon();
  old_ = FileDescriptor();
  held_.clear();
  opened_ = false;
  same_ = false;
  ready_ = false;
}

}  // namespace mp3tohtml
