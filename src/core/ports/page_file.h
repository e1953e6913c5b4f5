#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mp3tohtml {

struct IoStatus {
  bool ok = true;
  std::string message;  // path and system message when not ok
  explicit operator bool() const { return ok; }
  static IoStatus failure(std::string text) { return IoStatus{false, std::move(text)}; }
};

// The page being written. Nothing is visible under the target name until commit(); abandon()
// removes only this writer's own temporary file, so an earlier page stays byte-identical.
class PageFile {
 public:
  virtual ~PageFile() = default;
  virtual IoStatus open(std::string_view directory, std::string_view name) = 0;
  virtual IoStatus write(std::string_view bytes) = 0;
  virtual IoStatus commit() = 0;
  virtual void abandon() noexcept = 0;
  // From now on a directory below root is reached without following a symlink on the way down
  // from root, so a subdirectory swapped for a link is never written through; "" lifts it.
  virtual void confineBelow(std::string_view root) { (void)root; }

  // The `length` bytes written from `offset` on may differ from those at the same place of the
  // file at the name without the page counting as changed: its creation time. Only a file that
  // leaves unchanged pages alone (see PageBatch) looks at it.
  virtual void allowDifference(std::uint64_t offset, std::size_t length) {
    (void)offset;
    (void)length;
  }
  // The last commit() found the bytes at the name already and left that file as it was.
  virtual bool leftUnchanged() const { return false; }
};

}  // namespace mp3tohtml
