#include "platform/sqlite/sqlite_stream_facts_cache.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/sqlite/cache_file.h"
#include "platform/sqlite/cache_schema.h"
#include "platform/sqlite/packed_facts.h"

namespace mp3tohtml {

namespace {

// One entry a file of a directory, the facts packed (packed_facts.h): what another stamp or reader
// stored for it is replaced. A directory's entries lie side by side, in the order of the key.
constexpr const char* kFind =
    "SELECT seen_day, facts FROM stream_facts WHERE directory_device = ?1 AND directory_inode = ?2 AND part = ?3 AND "
    "device = ?4 AND file_system = ?5 AND inode = ?6 AND size = ?7 AND mtime_ns = ?8 AND ctime_ns = ?9 AND reader = "
    "?10";
// The columns of a fetch: the key, the stamp, seen_day and the facts; the bounds' columns are ?3 to
// ?6 (above) and ?7 to ?10 (up to).
constexpr const char* kFetchFirst =
    "SELECT part, device, file_system, inode, size, mtime_ns, ctime_ns, seen_day, facts FROM stream_facts WHERE "
    "directory_device = ?1 AND directory_inode = ?2 AND (part, device, file_system, inode) <= (?7, ?8, ?9, ?10) AND "
    "reader = ?11 ORDER BY part, device, file_system, inode LIMIT ?12";
constexpr const char* kFetchRange =
    "SELECT part, device, file_system, inode, size, mtime_ns, ctime_ns, seen_day, facts FROM stream_facts WHERE "
    "directory_device = ?1 AND directory_inode = ?2 AND (part, device, file_system, inode) > (?3, ?4, ?5, ?6) AND "
    "(part, device, file_system, inode) <= (?7, ?8, ?9, ?10) AND reader = ?11 ORDER BY part, device, file_system, "
    "inode LIMIT ?12";
constexpr const char* kStore =
    "INSERT OR REPLACE INTO stream_facts (directory_device, directory_inode, part, device, file_system, inode, size, "
    "mtime_ns, ctime_ns, reader, seen_day, facts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kSeen =
    "UPDATE stream_facts SET seen_day = ?1 WHERE directory_device = ?2 AND directory_inode = ?3 AND part = ?4 AND "
    "device = ?5 AND file_system = ?6 AND inode = ?7 AND seen_day < ?1";
// The walk's place: the day it last moved, and the last entry it examined (none: the start).
constexpr const char* kWalkedAt =
    "SELECT day, directory_device, directory_inode, part, device, file_system, inode FROM expiry_walk";
constexpr const char* kWalkFrom =
    "SELECT directory_device, directory_inode, part, device, file_system, inode, seen_day FROM stream_facts WHERE "
    "(directory_device, directory_inode, part, device, file_system, inode) > (?1, ?2, ?3, ?4, ?5, ?6) ORDER BY "
    "directory_device, directory_inode, part, device, file_system, inode LIMIT ?7";
constexpr const char* kWalkFromStart =
    "SELECT directory_device, directory_inode, part, device, file_system, inode, seen_day FROM stream_facts ORDER BY "
    "directory_device, directory_inode, part, device, file_system, inode LIMIT ?7";
constexpr const char* kRemove =
    "DELETE FROM stream_facts WHERE directory_device = ?1 AND directory_inode = ?2 AND part = ?3 AND device = ?4 AND "
    "file_system = ?5 AND inode = ?6";
constexpr const char* kWalked =
    "INSERT OR REPLACE INTO expiry_walk (only, day, directory_device, directory_inode, part, device, file_system, "
    "inode) VALUES (0, ?7, ?1, ?2, ?3, ?4, ?5, ?6)";

}  // namespace

// In the table's order, so that a batch writes each page it touches once.
void SqliteStreamFactsCache::sortByKey(std::vector<Stored>& stores) {
  std::sort(stores.begin(), stores.end(), [](const Stored& a, const Stored& b) {
    const DirectoryIdentity& p = a.place.where;
    const DirectoryIdentity& q = b.place.where;
    return std::tie(p.device, p.inode) < std::tie(q.device, q.inode) ||
           (p == q && keyOf(a.place.stamp) < keyOf(b.place.stamp));
  });
}

// The entries of one directory, fetched in ranges of their keys by the first lookups or ahead of
// them, each entry then checked against the whole stamp of the file asked for.
class SqliteStreamFactsCache::KeptEntries {
 public:
  KeptEntries(SqliteStreamFactsCache& cache, const DirectoryIdentity& where) : cache_(cache), where_(where) {}
  ~KeptEntries() {
    // The first fetcher may have started the others.
    for (;;) {
      std::vector<std::jthread> fetchers;
      {
        const std::lock_guard lock(mutex_);
        fetchers.swap(fetchers_);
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

  // Under mutex_.
  void startFetchers(std::size_t count, bool first) {
    try {
      for (std::size_t t = 0; t < count; ++t) fetchers_.emplace_back([this, first] { fetchAll(first); });
    } catch (const std::system_error&) {
      // The lookups fetch what is left.
    }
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
  std::vector<std::jthread> fetchers_;  // last: joined before what they use goes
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

struct SqliteStreamFactsCache::Reader {
  SqliteDatabase db;
  SqliteStatement find;
  SqliteStatement fetchFirst;
  SqliteStatement fetchRange;
  int lookupsLeft = 0;  // in the read transaction; none: not in one
};

struct SqliteStreamFactsCache::Writer {
  SqliteDatabase db;
  SqliteStatement store;
  SqliteStatement seen;
  SqliteStatement walkedAt;
  SqliteStatement walkFrom;
  SqliteStatement walkFromStart;
  SqliteStatement remove;
  SqliteStatement walked;
};

SqliteStreamFactsCache::SqliteStreamFactsCache(StreamFactsCacheSettings settings)
    : settings_(std::move(settings)), fileName_(settings_.path.substr(settings_.path.rfind('/') + 1)),
      today_(daysSince1970()) {
  // Before SQLite starts: without its count of the memory it holds, its allocations take no lock
  // that the threads' lookups would queue on. Refused, and harmless, once SQLite has started.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// The readers close first, so that the writer's connection, the last, folds the log into the file.
SqliteStreamFactsCache::~SqliteStreamFactsCache() { idleReaders_.clear(); }

bool SqliteStreamFactsCache::isOwnFile(const DirectoryIdentity& directory, std::string_view name) const {
  if (fileName_.empty() || !name.starts_with(fileName_)) return false;
  const std::string_view suffix = name.substr(fileName_.size());
  // The journal too: the switch of a new file to the write-ahead log is written through one.
  if (!suffix.empty() && suffix != "-wal" && suffix != "-shm" && suffix != "-journal") return false;
  const std::lock_guard lock(placeMutex_);
  if (!place_) {
    struct stat status {};
    if (::stat(directoryOf(settings_.path).c_str(), &status) != 0) return false;
    place_ = DirectoryIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }
  return *place_ == directory;
}

bool SqliteStreamFactsCache::opened() {
  if (off_.load(std::memory_order_relaxed)) return false;
  if (open_.load(std::memory_order_acquire)) return true;
  const std::lock_guard lock(openMutex_);
  if (!openTried_) {
    openTried_ = true;
    openWriter();
  }
  return open_.load(std::memory_order_acquire) && !off_.load(std::memory_order_relaxed);
}

void SqliteStreamFactsCache::openWriter() {
  const std::string& path = settings_.path;
  if (std::optional<CacheFailure> failure = readyCacheFile(path, settings_.makeDirectories)) return fail(*failure);
  auto writer = std::make_unique<Writer>();
  SqliteDatabase& db = writer->db;
  if (SqliteStatus opening = db.open(path, true); !opening.ok()) return fail(opening);
  // SQLite opens a file it may not write for reading only.
  if (db.readOnly()) return fail({CacheTrouble::unusable, "cannot be written"});
  db.setBusyTimeout(kBusyTimeoutMs);

  if (std::optional<CacheFailure> failure = readySchema(db)) return fail(*failure);
  const std::variant<std::int64_t, CacheFailure> reader = readerNumber(db, settings_.readerVersion);
  if (const auto* failure = std::get_if<CacheFailure>(&reader)) return fail(*failure);
  readerId_ = std::get<std::int64_t>(reader);
  for (auto [sql, statement] :
       {std::pair{kStore, &writer->store}, std::pair{kSeen, &writer->seen}, std::pair{kWalkedAt, &writer->walkedAt},
        std::pair{kWalkFrom, &writer->walkFrom}, std::pair{kWalkFromStart, &writer->walkFromStart},
        std::pair{kRemove, &writer->remove}, std::pair{kWalked, &writer->walked}}) {
    if (SqliteStatus s = db.prepare(sql, *statement); !s.ok()) return fail(s);
  }
  {
    const std::lock_guard lock(writerMutex_);
    writer_ = std::move(writer);
  }
  open_.store(true, std::memory_order_release);
}

std::unique_ptr<SqliteStreamFactsCache::Reader> SqliteStreamFactsCache::takeReader() {
  {
    std::unique_lock lock(readersMutex_);
    readerFree_.wait(lock, [this] { return !idleReaders_.empty() || readers_ < kMostReaders || off_.load(); });
    if (off_.load()) return nullptr;
    if (!idleReaders_.empty()) {
      std::unique_ptr<Reader> reader = std::move(idleReaders_.back());
      idleReaders_.pop_back();
      return reader;
    }
    ++readers_;
  }
  std::unique_ptr<Reader> reader = openReader();
  if (!reader) {
    const std::lock_guard lock(readersMutex_);
    --readers_;
  }
  readerFree_.notify_one();
  return reader;
}

std::unique_ptr<SqliteStreamFactsCache::Reader> SqliteStreamFactsCache::openReader() {
  auto reader = std::make_unique<Reader>();
  if (SqliteStatus s = reader->db.open(settings_.path, false); !s.ok()) {
    fail(s);
    return nullptr;
  }
  reader->db.setBusyTimeout(kBusyTimeoutMs);
  // The file's pages read where they lie in the page cache, not copied into each connection's.
  if (SqliteStatus s = reader->db.execute("PRAGMA mmap_size = 1073741824"); !s.ok()) {
    fail(s);
    return nullptr;
  }
  for (auto [sql, statement] : {std::pair{kFind, &reader->find}, std::pair{kFetchFirst, &reader->fetchFirst},
                                std::pair{kFetchRange, &reader->fetchRange}}) {
    if (SqliteStatus s = reader->db.prepare(sql, *statement); !s.ok()) {
      fail(s);
      return nullptr;
    }
  }
  return reader;
}

void SqliteStreamFactsCache::giveBack(std::unique_ptr<Reader> reader) {
  {
    const std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(std::move(reader));
  }
  readerFree_.notify_one();
}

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

bool SqliteStreamFactsCache::fetch(const DirectoryIdentity& where, const std::optional<FileKey>& after,
                                   const FileKey& upTo, std::size_t most, FetchedEntries& entries) {
  if (!opened()) return false;
  std::unique_ptr<Reader> reader = takeReader();
  if (!reader) return false;
  SqliteStatement& fetch = after ? reader->fetchRange : reader->fetchFirst;
  fetch.bind(1, where.device);
  fetch.bind(2, where.inode);
  if (after) bindFileKey(fetch, 3, *after);
  bindFileKey(fetch, 7, upTo);
  fetch.bind(11, readerId_);
  fetch.bind(12, static_cast<std::int64_t>(most + 1));
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  bool more = false;
  int code = SQLITE_ROW;
  while ((code = fetch.step()) == SQLITE_ROW) {
    if (entries.size() == most) {
      more = true;
      break;
    }
    bool intact = fetch.isBytes(8);
    for (int column = 0; column <= 7; ++column) intact = intact && fetch.isInteger(column);
    if (!intact) {
      fail({CacheTrouble::corrupt, "an entry does not hold what was stored"});
      break;
    }
    entries.add(FileKey{fetch.integer(0), fetch.integer(1), fetch.integer(2), fetch.integer(3)},
                EntryStamp{fetch.integer(4), fetch.integer(5), fetch.integer(6)}, fetch.integer(7) < today,
                fetch.bytes(8));
  }
  if (code != SQLITE_ROW && code != SQLITE_DONE) fail(reader->db.failure(code));
  fetch.reset();
  giveBack(std::move(reader));
  if (off_.load(std::memory_order_relaxed)) {
    entries.clear();
    return false;
  }
  entries.seal();
  return more;
}

std::optional<KeptFacts> SqliteStreamFactsCache::lookUp(const Place& place) {
  if (!opened()) return std::nullopt;
  std::unique_ptr<Reader> reader = takeReader();
  if (!reader) return std::nullopt;
  // One read transaction for many lookups: a lookup is then a search of the file's pages, without
  // taking and leaving the log's shared locks each time.
  if (reader->lookupsLeft == 0) {
    if (SqliteStatus s = reader->db.execute("BEGIN"); !s.ok()) {
      fail(s);
      giveBack(std::move(reader));
      return std::nullopt;
    }
    reader->lookupsLeft = kLookupsATransaction;
  }
  SqliteStatement& find = reader->find;
  bindKey(find, place.where, place.stamp, readerId_);
  std::optional<KeptFacts> facts;
  std::int64_t seenDay = 0;
  const int code = find.step();
  if (code == SQLITE_ROW) {
    if (find.isInteger(0) && find.isBytes(1)) facts = unpackFacts(find.bytes(1), place.stamp.size);
    seenDay = find.integer(0);
    if (!facts) fail({CacheTrouble::corrupt, "an entry does not hold what was stored"});
  } else if (code != SQLITE_DONE) {
    fail(reader->db.failure(code));
  }
  find.reset();
  if (--reader->lookupsLeft == 0) reader->db.execute("COMMIT");
  giveBack(std::move(reader));
  if (facts && seenDay < today_.load(std::memory_order_relaxed)) seen(place);
  return facts;
}

void SqliteStreamFactsCache::seen(const Place& place) {
  const std::lock_guard lock(pendingMutex_);
  seenBeforeToday_.push_back(place);
}

void SqliteStreamFactsCache::store(const Place& place, const KeptFacts& facts) {
  // What a later run would not take (a forged header's numbers) is not kept: the file is read each time.
  if (facts.audio && !isPossibleStream(*facts.audio, place.stamp.size)) return;
  if (!opened()) return;
  const std::lock_guard lock(pendingMutex_);
  if (pendingStores_.size() >= kMostPending) return;
  pendingStores_.push_back(Stored{place, facts});
  if (!drainer_.joinable()) {
    try {
      drainer_ = std::jthread([this](std::stop_token stop) { drain(stop); });
    } catch (const std::system_error&) {
      // No thread to be had: what is pending is written when the run ends.
    }
  }
  if (pendingStores_.size() >= kStoreBatch) batchReady_.notify_one();
}

void SqliteStreamFactsCache::drain(std::stop_token stop) {
  std::unique_lock lock(pendingMutex_);
  while (batchReady_.wait(lock, stop, [this] { return pendingStores_.size() >= kStoreBatch; })) {
    std::vector<Stored> batch;
    batch.swap(pendingStores_);
    lock.unlock();
    sortByKey(batch);
    wrote_ = true;
    try {
      write(batch, {});
    } catch (const std::bad_alloc&) {
      off_.store(true);  // the run itself tells of the memory it lacks
    }
    lock.lock();
  }
}

void SqliteStreamFactsCache::endRun() noexcept {
  try {
    if (drainer_.joinable()) {
      drainer_.request_stop();
      drainer_.join();
      drainer_ = std::jthread();
    }
    std::vector<Stored> stores;
    std::vector<Place> seen;
    {
      const std::lock_guard lock(pendingMutex_);
      stores.swap(pendingStores_);
      seen.swap(seenBeforeToday_);
    }
    sortByKey(stores);
    {
      const std::lock_guard lock(readersMutex_);
      for (const std::unique_ptr<Reader>& reader : idleReaders_) {
        if (reader->lookupsLeft > 0) reader->db.execute("COMMIT");
        reader->lookupsLeft = 0;
      }
    }
    if (open_.load(std::memory_order_acquire) && !off_.load(std::memory_order_relaxed)) {
      const bool writes = !stores.empty() || !seen.empty() || wrote_;
      if (!stores.empty() || !seen.empty()) write(stores, seen);
      expire(writes);
      wrote_ = false;
    }
    today_.store(daysSince1970(), std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    off_.store(true);  // the run itself tells of the memory it lacks
  }
}

void SqliteStreamFactsCache::write(const std::vector<Stored>& stored, const std::vector<Place>& seen) {
  const std::lock_guard lock(writerMutex_);
  if (off_.load(std::memory_order_relaxed) || !writer_) return;
  Writer& w = *writer_;
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  if (SqliteStatus s = w.db.execute("BEGIN IMMEDIATE"); !s.ok()) return fail(s);
  const auto stepped = [&](SqliteStatement& statement) {
    const int code = statement.step();
    statement.reset();
    if (code == SQLITE_DONE) return true;
    const SqliteStatus status = w.db.failure(code);
    w.db.execute("ROLLBACK");
    fail(status);
    return false;
  };
  std::vector<std::uint8_t> packed;
  for (const Stored& entry : stored) {
    SqliteStatement& s = w.store;
    bindKey(s, entry.place.where, entry.place.stamp, readerId_);
    s.bind(11, today);
    packed.clear();
    appendPackedFacts(entry.facts, packed);
    s.bindBytes(12, packed.data(), packed.size());
    if (!stepped(s)) return;
  }
  for (const Place& place : seen) {
    w.seen.bind(1, today);
    bindPlace(w.seen, 2, place.where, place.stamp);
    if (!stepped(w.seen)) return;
  }
  if (SqliteStatus s = w.db.execute("COMMIT"); !s.ok()) {
    w.db.execute("ROLLBACK");
    fail(s);
  }
}

// A run that writes anyway, and the first run of a day, examine the next kExaminedPerRun entries
// from where the walk stopped, so that every entry is examined in turn without an index by day; a
// run that writes nothing else today takes no lock for writing.
void SqliteStreamFactsCache::expire(bool writes) {
  const std::lock_guard lock(writerMutex_);
  if (off_.load(std::memory_order_relaxed) || !writer_) return;
  Writer& w = *writer_;
  const std::int64_t today = today_.load(std::memory_order_relaxed);
  const std::int64_t lastExpiredDay = today - kUnseenDays;
  using Key = std::array<std::int64_t, 6>;
  // The walk's day and place; nothing after a failure.
  const auto walkedAt = [&]() -> std::optional<std::pair<std::int64_t, std::optional<Key>>> {
    std::pair<std::int64_t, std::optional<Key>> at{std::numeric_limits<std::int64_t>::min(), std::nullopt};
    const int code = w.walkedAt.step();
    if (code == SQLITE_ROW) {
      at.first = w.walkedAt.integer(0);
      if (!w.walkedAt.isNull(1)) {
        Key key{};
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = w.walkedAt.integer(static_cast<int>(i) + 1);
        at.second = key;
      }
    }
    w.walkedAt.reset();
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
      fail(w.db.failure(code));
      return std::nullopt;
    }
    return at;
  };
  if (!writes) {
    const auto at = walkedAt();
    if (!at || at->first >= today) return;
  }
  if (SqliteStatus s = w.db.execute("BEGIN IMMEDIATE"); !s.ok()) return fail(s);
  const auto failed = [&](int code) {
    const SqliteStatus status = w.db.failure(code);
    w.db.execute("ROLLBACK");
    fail(status);
  };
  const auto at = walkedAt();  // another run may have walked on meanwhile
  if (!at) return (void)w.db.execute("ROLLBACK");
  SqliteStatement& walk = at->second ? w.walkFrom : w.walkFromStart;
  if (at->second) {
    for (std::size_t i = 0; i < at->second->size(); ++i) walk.bind(static_cast<int>(i) + 1, (*at->second)[i]);
  }
  walk.bind(7, static_cast<std::int64_t>(kExaminedPerRun));
  std::vector<Key> expired;
  std::optional<Key> last;
  std::size_t examined = 0;
  int code = SQLITE_ROW;
  while (expired.size() < static_cast<std::size_t>(kMostExpiredPerRun) && (code = walk.step()) == SQLITE_ROW) {
    ++examined;
    Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = walk.integer(static_cast<int>(i));
    if (walk.integer(6) <= lastExpiredDay) expired.push_back(key);
    last = key;
  }
  walk.reset();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return failed(code);
  // Past the last entry the walk begins again.
  const bool atEnd = code == SQLITE_DONE && examined < kExaminedPerRun;
  for (const Key& key : expired) {
    for (std::size_t i = 0; i < key.size(); ++i) w.remove.bind(static_cast<int>(i) + 1, key[i]);
    const int removed = w.remove.step();
    w.remove.reset();
    if (removed != SQLITE_DONE) return failed(removed);
  }
  for (std::size_t i = 0; i < 6; ++i) {
    if (atEnd || !last) {
      w.walked.bindNull(static_cast<int>(i) + 1);
    } else {
      w.walked.bind(static_cast<int>(i) + 1, (*last)[i]);
    }
  }
  w.walked.bind(7, today);
  const int moved = w.walked.step();
  w.walked.reset();
  if (moved != SQLITE_DONE) return failed(moved);
  if (SqliteStatus s = w.db.execute("COMMIT"); !s.ok()) {
    w.db.execute("ROLLBACK");
    fail(s);
  }
}

void SqliteStreamFactsCache::fail(const SqliteStatus& status) { fail(failureOf(status)); }

void SqliteStreamFactsCache::fail(const CacheFailure& failure) {
  {
    const std::lock_guard lock(readersMutex_);  // so that no lookup waiting for a reader misses it
    off_.store(true);
  }
  readerFree_.notify_all();
  std::call_once(warned_, [&] {
    if (settings_.warn && (settings_.chosen || failure.trouble != CacheTrouble::unusable)) {
      settings_.warn(settings_.path + ": " + failure.reason);
    }
  });
}

}  // namespace mp3tohtml
