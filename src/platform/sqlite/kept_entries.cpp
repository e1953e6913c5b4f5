#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sqlite/cache_schema.h"
#include "platform/sqlite/packed_facts.h"
#include "platform/sqlite/sqlite_stream_facts_cache.h"
#include "threads/workers.h"

namespace mp3tohtml {

// The entries of one directory, fetched in ranges of their keys by the first lookups or ahead of
// them, each entry then checked against the whole stamp of the file asked for.
class SqliteStreamFactsCache::KeptEntries {
 public:
  KeptEntries(SqliteStreamFactsCache& cache, const DirectoryIdentity& where)
      : cache_(cache), where_(where), fetchers_(cache.settings_.pool) {}
  ~KeptEntries() {
    // The first fetcher may have started the others.
    for (;;) {
      Workers fetchers;
      {
        const std::lock_guard lock(mutex_);
        fetchers = std::exchange(fetchers_, Workers(cache_.settings_.pool));
      }
      if (fetchers.empty()) break;
    }
    const std::lock_guard lock(cache_.directoriesMutex_);
    const auto at = cache_.directories_.find(DirectoryKey{where_.device, where_.inode});
    if (at != cache_.directories_.end() && at->second.expired()) cache_.directories_.erase(at);
  }
  KeptEntries(const KeptEntries&) = delete;
  KeptEntries& operator=(const KeptEntries&) = delete;

  // A thread that fetches the first entries and, when there are more, starts one a part, each
  // taking what is left to fetch; fewer, or none, when threads are short.
  void fetchAhead() {
    const std::lock_guard lock(mutex_);
    if (aheadBegun_) return;
    aheadBegun_ = true;
    startFetchers(1, true);
  }

  std::optional<KeptFacts> find(const FileStamp& stamp) {
    if (cache_.off_.load(std::memory_order_relaxed)) return std::nullopt;  // what was fetched is not trusted either
    if (!planned_.load(std::memory_order_acquire)) plan();
    const FileKey key = keyOf(stamp);
    Shard& shard = shardOf(key);
    if (!shard.done.load(std::memory_order_acquire)) fetchUntilDone(shard);
    if (const std::optional<FetchedEntries::Found> found = shard.entries.find(key, entryStampOf(stamp))) {
      std::optional<KeptFacts> facts = unpackFacts(found->facts, stamp.size);
      if (!facts) {
        cache_.fail({CacheTrouble::corrupt, "an entry does not hold what was stored"});
        return std::nullopt;
      }
      if (found->seenBeforeToday) cache_.seen(Place{where_, stamp});
      return facts;
    }
    // Past the entries held: the table may have one.
    if (shard.more && key > shard.entries.lastKey()) return cache_.lookUp(Place{where_, stamp});
    return std::nullopt;
  }

  void store(const FileStamp& stamp, const KeptFacts& facts) { cache_.store(Place{where_, stamp}, facts); }

 private:
  // The entries with keys above the previous shard's upTo and up to its own.
  struct Shard {
    FileKey upTo;
    std::size_t most = 0;
    bool claimed = false;  // by a thread that fetches it
    std::atomic<bool> done{false};
    bool more = false;  // entries above the last one held were left in the table
    FetchedEntries entries;
  };

  // The first entries, and the ranges that the rest are fetched in: the rest of the part the
  // first ones end in, and each part after it.
  void plan() {
    std::unique_lock lock(mutex_);
    if (planning_) {
      changed_.wait(lock, [this] { return planned_.load(std::memory_order_acquire); });
      return;
    }
    planning_ = true;
    lock.unlock();
    Shard& first = shards_[0];
    first.upTo = endOfPart(kParts - 1);
    const std::size_t most = cache_.settings_.mostFetched;
    first.most = std::min(kFirstFetched, most);
    fetchInto(first, std::nullopt);
    if (first.more) {
      first.upTo = *first.entries.lastKey();
      first.more = false;
      const auto firstPart = static_cast<std::size_t>(std::clamp<std::int64_t>(first.upTo.part, 0, kParts - 1));
      const std::size_t ranges = kParts - firstPart;
      for (std::size_t r = 1; r <= ranges; ++r) {
        shards_[r].upTo = endOfPart(static_cast<std::int64_t>(firstPart + r - 1));
        shards_[r].most = (most - first.most) / ranges;
      }
      shardCount_ = 1 + ranges;
    }
    first.done.store(true, std::memory_order_release);
    lock.lock();
    planned_.store(true, std::memory_order_release);
    changed_.notify_all();
  }

  Shard& shardOf(const FileKey& key) {
    for (std::size_t s = 0; s + 1 < shardCount_; ++s) {
      if (key <= shards_[s].upTo) return shards_[s];
    }
    return shards_[shardCount_ - 1];
  }

  // Under mutex_. With fewer, the lookups fetch what is left.
  void startFetchers(std::size_t count, bool first) {
    fetchers_.start(static_cast<unsigned>(count), [this, first] { fetchAll(first); });
  }

  void fetchAll(bool first) {
    if (!planned_.load(std::memory_order_acquire)) plan();
    std::unique_lock lock(mutex_);
    if (first && shardCount_ > 2) startFetchers(std::min(kParts, shardCount_ - 1) - 1, false);
    for (std::size_t s = 1; s < shardCount_; ++s) {
      Shard& shard = shards_[s];
      if (shard.claimed) continue;
      shard.claimed = true;
      lock.unlock();
      fetchInto(shard, shards_[s - 1].upTo);
      shard.done.store(true, std::memory_order_release);
      lock.lock();
      changed_.notify_all();
    }
  }

  // Fetches shards until this one is fetched, by this thread or another.
  void fetchUntilDone(Shard& wanted) {
    std::unique_lock lock(mutex_);
    while (!wanted.done.load(std::memory_order_acquire)) {  // the entries another thread fetched, seen whole
      Shard* next = nullptr;
      if (!wanted.claimed) {
        next = &wanted;
      } else {
        for (std::size_t s = 1; s < shardCount_ && next == nullptr; ++s) {
          if (!shards_[s].claimed) next = &shards_[s];
        }
      }
      if (next == nullptr) {
        changed_.wait(lock);
        continue;
      }
      next->claimed = true;
      lock.unlock();
      const std::size_t index = static_cast<std::size_t>(next - shards_.data());
      fetchInto(*next, shards_[index - 1].upTo);
      next->done.store(true, std::memory_order_release);
      lock.lock();
      changed_.notify_all();
    }
  }

  // A failed fetch holds nothing: its files are read.
  void fetchInto(Shard& shard, const std::optional<FileKey>& after) noexcept {
    try {
      shard.more = cache_.fetch(where_, after, shard.upTo, shard.most, shard.entries);
    } catch (const std::bad_alloc&) {
      shard.entries.clear();
      shard.more = false;
      cache_.off_.store(true);  // the run itself tells of the memory it lacks
    }
  }

  SqliteStreamFactsCache& cache_;
  DirectoryIdentity where_;
  std::mutex mutex_;  // guards the claims and the planning
  std::condition_variable changed_;
  bool planning_ = false;
  std::atomic<bool> planned_{false};
  std::array<Shard, 1 + kParts> shards_;
  std::size_t shardCount_ = 1;  // set by the planning
  bool aheadBegun_ = false;
  Workers fetchers_;  // last: joined before what they use goes
};

// A handle on a directory's entries, shared with every other handle on them.
class SqliteStreamFactsCache::KeptDirectory final : public DirectoryFactsCache {
 public:
  explicit KeptDirectory(std::shared_ptr<KeptEntries> entries) : entries_(std::move(entries)) {}
  std::optional<KeptFacts> find(const FileStamp& stamp) override { return entries_->find(stamp); }
  void store(const FileStamp& stamp, const KeptFacts& facts) override { entries_->store(stamp, facts); }
  void fetchAhead() override { entries_->fetchAhead(); }

 private:
  std::shared_ptr<KeptEntries> entries_;
};

std::unique_ptr<DirectoryFactsCache> SqliteStreamFactsCache::directory(const DirectoryIdentity& where) {
  const std::lock_guard lock(directoriesMutex_);
  std::weak_ptr<KeptEntries>& known = directories_[DirectoryKey{where.device, where.inode}];
  std::shared_ptr<KeptEntries> entries = known.lock();
  if (!entries) {
    entries = std::make_shared<KeptEntries>(*this, where);
    known = entries;
  }
  return std::make_unique<KeptDirectory>(std::move(entries));
}

}  // namespace mp3tohtml
