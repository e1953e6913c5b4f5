#pragma once

// Page batches for tests: one that keeps every page in memory, and one that puts them on disk
// through the real batch while refusing the directories a test names.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/synced_page_batch.h"
#include "ports/page_batch.h"

namespace mp3tohtml::testing {

// Every file a batch commits, by directory, in memory: a page that the real batch would refuse
// to write through a symlink is still seen here.
class MemoryPageBatch final : public PageBatch {
 public:
  class File final : public PageFile {
   public:
    explicit File(MemoryPageBatch& batch) : batch_(batch) {}
    IoStatus open(std::string_view directory, std::string_view name) override {
      directory_ = directory;
      pending_.clear();
      if (batch_.failOpen) return IoStatus::failure(std::string(name) + ": Permission denied");
      return {};
    }
    IoStatus write(std::string_view bytes) override {
      pending_.append(bytes);
      return {};
    }
    IoStatus commit() override { return {}; }
    void abandon() noexcept override { pending_.clear(); }

   private:
    friend class MemoryPageBatch;
    MemoryPageBatch& batch_;
    std::string directory_;
    std::string pending_;
  };

  std::unique_ptr<PageFile> newFile(Directory&) override { return std::make_unique<File>(*this); }
  Room room(unsigned threads) const override { return Room{64, 64, threads}; }
  std::vector<IoStatus> commit(std::span<const CommitGroup> groups) override {
    for (const CommitGroup& group : groups) {
      for (PageFile* file : group) {
        auto& mine = static_cast<File&>(*file);
        committed.emplace_back(mine.directory_, std::move(mine.pending_));
      }
    }
    return std::vector<IoStatus>(groups.size());
  }
  void settle() override {}
  void confineBelow(std::string_view) override {}

  std::vector<std::pair<std::string, std::string>> committed;  // directory, bytes
  bool failOpen = false;                                       // every file refuses to open, as a read-only page would
};

// The real batch, refusing to open files in the directories named, and noting every directory a
// file was opened in.
class RefusingPageBatch final : public PageBatch {
 public:
  class File final : public PageFile {
   public:
    File(RefusingPageBatch& batch, std::unique_ptr<PageFile> real) : batch_(batch), real_(std::move(real)) {}
    IoStatus open(std::string_view directory, std::string_view name) override {
      {
        const std::lock_guard lock(batch_.mutex_);
        batch_.opened.emplace_back(directory);
        if (batch_.refused.count(std::string(directory))) {
          return IoStatus::failure(std::string(directory) + ": Read-only file system");
        }
      }
      return real_->open(directory, name);
    }
    IoStatus write(std::string_view bytes) override { return real_->write(bytes); }
    IoStatus commit() override { return real_->commit(); }
    void abandon() noexcept override { real_->abandon(); }
    void allowDifference(std::uint64_t offset, std::size_t length) override { real_->allowDifference(offset, length); }
    bool leftUnchanged() const override { return real_->leftUnchanged(); }

   private:
    friend class RefusingPageBatch;
    RefusingPageBatch& batch_;
    std::unique_ptr<PageFile> real_;
  };

  std::unique_ptr<PageFile> newFile(Directory& where) override {
    return std::make_unique<File>(*this, real_.newFile(where));
  }
  Room room(unsigned threads) const override { return real_.room(threads); }
  std::vector<IoStatus> commit(std::span<const CommitGroup> groups) override {
    std::vector<CommitGroup> inner;
    for (const CommitGroup& group : groups) {
      CommitGroup files;
      for (PageFile* file : group) files.push_back(static_cast<File&>(*file).real_.get());
      inner.push_back(std::move(files));
    }
    return real_.commit(inner);
  }
  void settle() override { real_.settle(); }
  void confineBelow(std::string_view root) override { real_.confineBelow(root); }

  std::set<std::string> refused;
  std::vector<std::string> opened;

 private:
  std::mutex mutex_;
  SyncedPageBatch real_{descriptorLimit()};
};

}  // namespace mp3tohtml::testing
