#pragma once

#include <string>

#include "platform/posix/page_target.h"
#include "ports/page_file.h"

namespace mp3tohtml {

// Writes the page beside its target and renames it over the target once complete and synced, so
// a reader sees the old page or the new one, never a part. The target is judged without
// following a symlink: a link of the page's name is replaced, never written through into another
// directory.
class AtomicPageFile final : public PageFile {
 public:
  using Temporary = mp3tohtml::Temporary;

  AtomicPageFile() = default;
  explicit AtomicPageFile(Temporary temporary) : temporary_(temporary) {}
  ~AtomicPageFile() override { abandon(); }
  AtomicPageFile(const AtomicPageFile&) = delete;
  AtomicPageFile& operator=(const AtomicPageFile&) = delete;

  IoStatus open(std::string_view directory, std::string_view name) override;
  IoStatus write(std::string_view bytes) override { return target_.writeTemporary(bytes); }
  IoStatus commit() override;
  void abandon() noexcept override { target_.abandon(); }
  void confineBelow(std::string_view root) override { root_ = root; }

 private:
  Temporary temporary_ = Temporary::unnamedFirst;
  std::string root_;  // directories below it are opened one real directory at a time
  PageTarget target_;
};

}  // namespace mp3tohtml
