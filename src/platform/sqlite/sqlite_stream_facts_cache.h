#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sqlite/cache_failure.h"
#include "platform/sqlite/fetched_entries.h"
#include "platform/sqlite/sqlite_database.h"
#include "ports/stream_facts_cache.h"
#include "threads/workers.h"

namespace mp3tohtml {

struct StreamFactsCacheSettings {
  std::string path;
  std::string readerVersion;  // part of every entry's key: facts another reader read are not found
  // Given by the user: every failure is told. The default place is quiet when it cannot be made or
  // written, and tells only of a file that is corrupt or locked.
  bool chosen = false;
  bool makeDirectories = false;  // the directories up to the file are made (as 0700) when missing
  // Entries of one directory held at once (some 80 bytes each); a file beyond them is looked up
  // by itself.
  std::size_t mostFetched = 262'144;
  // Told once, of the first failure ("PATH: reason"), on whichever thread meets it.
  std::function<void(const std::string&)> warn;
  WorkerPool* pool = nullptr;  // where the fetches ahead get their threads; none: threads of their own
};

// The cache in an SQLite file in write-ahead-log mode, so that runs at once read it side by side
// and wait for each other's writes (up to kBusyTimeoutMs). Nothing is opened or made before the
// first file is asked for or fetched ahead. Each entry is kept under the directory its file was read in, beside the
// directory's other entries, in one of kParts parts that its inode's hash picks. A directory's
// entries are fetched when the first of them is asked for: the first kFirstFetched in one query,
// and the rest, when there are more, a part a query, by the threads that ask, side by side. At
// most settings.mostFetched are held. A run that finds what it needs writes nothing: "seen" is a day, and
// an entry seen before today is marked in one transaction when the run ends. Stores are written
// in batches by a thread of the cache's own, so that the threads that read files never wait for a
// write; past kMostPending waiting, stores are dropped (their files are read again next time). At
// a run's end, of the next kExaminedPerRun entries in the table's order, at most kMostExpiredPerRun
// not seen for kUnseenDays days go.
// The first failure is told once, and from then on the cache finds and keeps nothing.
// Its parts: the file and its safety (cache_file), the tables and keys (cache_schema), a
// directory's entries (kept_entries), the connections that look up (cache_readers), the writer and
// expiry (cache_writer).
class SqliteStreamFactsCache final : public StreamFactsCache {
 public:
  static constexpr int kBusyTimeoutMs = 3000;
  static constexpr std::int64_t kUnseenDays = 90;
  static constexpr int kMostExpiredPerRun = 10'000;
  // Entries examined for expiry by a run that examines any: a cache of a million entries is walked
  // through in 16 such runs.
  static constexpr std::size_t kExaminedPerRun = 65'536;
  // Few and large: each batch touches pages all over the file, whatever order its files come in.
  static constexpr std::size_t kStoreBatch = 16'384;
  static constexpr std::size_t kMostPending = 2 * kStoreBatch;
  // A reader's transaction is renewed after this many lookups, so that the log can be folded into
  // the file while a long run reads.
  static constexpr int kLookupsATransaction = 4096;
  // Connections that look up at once: fewer make the pool's threads queue for them (4 cost a warm
  // run a quarter more than one a thread), and each maps the whole file, which the RSS counts
  // once a connection though the pages are the page cache's, shared.
  static constexpr std::size_t kMostReaders = 8;
  static constexpr std::size_t kFirstFetched = 1024;
  static constexpr std::size_t kParts = kMostReaders;

  explicit SqliteStreamFactsCache(StreamFactsCacheSettings settings);
  ~SqliteStreamFactsCache() override;
  SqliteStreamFactsCache(const SqliteStreamFactsCache&) = delete;
  SqliteStreamFactsCache& operator=(const SqliteStreamFactsCache&) = delete;

  std::unique_ptr<DirectoryFactsCache> directory(const DirectoryIdentity& where) override;
  void endRun() noexcept override;
  // The file, and its -wal, -shm and -journal beside it; their directory is looked at once, or
  // once it is made.
  bool isOwnFile(const DirectoryIdentity& directory, std::string_view name) const override;

 private:
  // A connection that looks entries up, with its statements.
  struct Reader {
    SqliteDatabase db;
    SqliteStatement find;
    SqliteStatement fetchFirst;
    SqliteStatement fetchRange;
    int lookupsLeft = 0;  // in the read transaction; none: not in one
  };
  class KeptEntries;
  class KeptDirectory;
  using DirectoryKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // An entry's place: the directory its file was read in, and the file.
  struct Place {
    DirectoryIdentity where;
    FileStamp stamp;
  };
  struct Stored {
    Place place;
    KeptFacts facts;
  };
  // The connection that writes, with its statements, used under writerMutex_. Each step returns
  // the failure it met.
  struct Writer {
    SqliteDatabase db;
    SqliteStatement store;
    SqliteStatement seen;
    SqliteStatement walkedAt;
    SqliteStatement walkFrom;
    SqliteStatement walkFromStart;
    SqliteStatement remove;
    SqliteStatement walked;

    SqliteStatus prepare();
    // What `body` writes in one transaction, rolled back when it fails.
    SqliteStatus transact(const std::function<SqliteStatus()>& body);
    SqliteStatus put(const std::vector<Stored>& stores, const std::vector<Place>& seenPlaces, std::int64_t reader,
                     std::int64_t today);
    SqliteStatus walkOn(std::int64_t today);
  };

  bool opened();
  void openWriter();
  std::unique_ptr<Reader> takeReader();
  std::unique_ptr<Reader> openReader();
  void giveBack(std::unique_ptr<Reader> reader);
  void endLookups();
  // The directory's entries of this reader with keys above `after` (all when none) and up to
  // `upTo`, in order, at most `most`; true when there were more.
  bool fetch(const DirectoryIdentity& where, const std::optional<FileKey>& after, const FileKey& upTo, std::size_t most,
             FetchedEntries& entries);
  std::optional<KeptFacts> lookUp(const Place& place);
  void store(const Place& place, const KeptFacts& facts);
  void seen(const Place& place);
  static void sortByKey(std::vector<Stored>& stores);
  void drain(std::stop_token stop);
  void write(const std::vector<Stored>& stored, const std::vector<Place>& seen);
  void expire(bool writes);
  void fail(const SqliteStatus& status);
  void fail(const CacheFailure& failure);

  StreamFactsCacheSettings settings_;
  std::string fileName_;  // the file's own name in its directory
  mutable std::mutex placeMutex_;
  mutable std::optional<DirectoryIdentity> place_;  // of the file's directory, once it is there
  std::atomic<bool> off_{false};
  std::atomic<std::int64_t> today_;  // days since 1970
  std::int64_t readerId_ = 0;        // the reader's number in the file, set before open_
  bool wrote_ = false;               // a batch was written this run (by the writer's thread, then read after it ends)

  std::mutex openMutex_;  // guards the opening
  bool openTried_ = false;
  std::atomic<bool> open_{false};

  std::mutex writerMutex_;  // guards the writer
  std::unique_ptr<Writer> writer_;

  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Reader>> idleReaders_;
  std::size_t readers_ = 0;  // opened, idle or in use
  std::condition_variable readerFree_;

  // The directories whose entries are held: a second handle on one shares what the first fetched.
  std::mutex directoriesMutex_;
  std::map<DirectoryKey, std::weak_ptr<KeptEntries>> directories_;

  std::mutex pendingMutex_;
  std::vector<Stored> pendingStores_;
  std::vector<Place> seenBeforeToday_;  // entries found that were last seen before today
  std::condition_variable_any batchReady_;

  std::once_flag warned_;
  Workers drainer_;  // the writer's thread, started by the first store; last, so that it ends before what it uses
};

}  // namespace mp3tohtml
