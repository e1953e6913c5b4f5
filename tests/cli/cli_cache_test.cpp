// The cache of stream facts on the command line: lame streams with id3v2 tags, old enough for
// their stamps to prove them, read without a cache, into an empty one and from a full one; files
// rewritten in place; caches that cannot be used; runs at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "faults/watched_run.h"
#include "support/cache_file.h"
#include "support/cli_runner.h"
#include "support/mp3_fixtures.h"

namespace mp3tohtml {
namespace {

using testing::CacheFile;
using testing::ChildResult;
using testing::ChildSetup;
using testing::readFile;
using testing::TempDir;

namespace fs = std::filesystem;

constexpr int kManySongs = 120;  // in each of the two directories the runs at once read

// An ID3v1 tag of 128 bytes.
std::string id3v1Tag(const std::string& title, const std::string& artist) {
  std::string tag = "TAG";
  for (const auto& [field, width] : {std::pair{title, 30},
                                     {artist, 30},
                                     {std::string("Album"), 30},
                                     {std::string("1999"), 4},
                                     {std::string("Comment"), 30}}) {
    tag += field + std::string(static_cast<std::size_t>(width) - field.size(), '\0');
  }
  tag += '\x11';  // the genre
  return tag;
}

// The songs, made once for every test of a process and then left until their stamps are settled:
// top/ holds tagged streams, a file TagLib cannot read, a partial download and sub/; others/ holds
// files that are not MP3s (one with an ID3v1 tag, one that starts as a frame, files shorter than
// the readings), a song without tags and songs whose names only one of the two rules takes for
// MP3s; many/a and many/b hold copies of one song, and so does rewritten/, for the test that
// rewrites one.
class Songs {
 public:
  Songs() {
    const std::string top = dir_.mkdir("top");
    const TempDir& d = dir_;
    testing::encodeNoise(d, "top/song.mp3", {"-b", "128"});
    testing::writeId3Tags(d.file("top/song.mp3"), {"-2", "-t", "Night Train", "-a", "The Rails"});
    testing::encodeNoise(d, "top/vbr.mp3", {"-V", "2"});
    testing::writeId3Tags(d.file("top/vbr.mp3"), {"-2", "-t", "Variable", "-A", "Album", "-y", "1999"});
    testing::encodeNoise(d, "top/both.mp3", {"-b", "64"});
    testing::writeId3Tags(d.file("top/both.mp3"), {"-t", "Both Tags", "-a", "Two"});
    testing::encodeNoise(d, "top/_partial.mp3", {"-b", "96"});
    d.write("top/garbage.mp3", "ID3" + std::string(5000, '\0'));
    d.write("top/notes.txt", std::string_view("notes"));
    d.mkdir("top/sub");
    testing::encodeNoise(d, "top/sub/deep.mp3", {"-b", "160"});
    testing::writeId3Tags(d.file("top/sub/deep.mp3"), {"-2", "-t", "Deep"});
    d.mkdir("others");
    d.write("others/notes.txt", std::string_view("notes"));
    d.write("others/page.html", "<html><body>" + std::string(300, 'p') + "</body></html>\n");
    d.write("others/tagged.txt", std::string(200, 't') + id3v1Tag("Text Title", "Text Artist"));
    d.write("others/exactly a tag", id3v1Tag("Only A Tag", "Nobody"));
    d.write("others/frame.dat", std::string("\xFF\xFB\x90\x64", 4) + std::string(400, 'f'));
    d.write("others/three.bin", std::string("\xFF\xFB\x90", 3));
    d.write("others/empty.txt", std::string_view());
    testing::encodeNoise(d, "others/untagged.mp3", {"-b", "96"});
    fs::copy_file(d.file("top/song.mp3"), d.file("others/song.MP3"));      // an MP3 by both rules
    fs::copy_file(d.file("top/vbr.mp3"), d.file("others/vbr-mp3"));        // by the classic rule only
    fs::copy_file(d.file("top/both.mp3"), d.file("others/both.mp3.txt"));  // by neither
    d.mkdir("many");
    for (const char* half : {"many/a", "many/b", "rewritten"}) {
      d.mkdir(half);
      for (int i = 0; i < kManySongs; ++i) {
        fs::copy_file(d.file("top/song.mp3"), d.file(std::string(half) + "/song " + std::to_string(i) + ".mp3"));
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".wav") fs::remove(entry.path());
    }
    // Every stamp at least 2 s old, so that the cache may keep and trust them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }

  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
};

const Songs& songs() {
  static const Songs made;
  return made;
}

// The pages and playlists below dir, by their paths below it.
std::map<std::string, std::string> pagesIn(const std::string& dir) {
  std::map<std::string, std::string> pages;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "index.html" || name == "index.m3u") {
      pages[fs::relative(entry.path(), dir).string()] = readFile(entry.path().string());
    }
  }
  return pages;
}

// Every run finds the directory as the first did: without the pages an earlier run wrote.
void removePages(const std::string& dir) {
  for (const auto& [relative, bytes] : pagesIn(dir)) fs::remove(dir + "/" + relative);
}

struct Outcome {
  ChildResult result;
  std::map<std::string, std::string> pages;
};

Outcome run(const std::string& dir, std::vector<std::string> args, std::vector<std::string> environment,
            bool unprivileged = false) {
  removePages(dir);
  args.push_back(dir);
  environment.push_back(testing::kFixedEpoch);
  ChildSetup setup;
  setup.environment = environment;
  setup.unprivileged = unprivileged;
  Outcome done{testing::runCli(args, setup), {}};
  done.pages = pagesIn(dir);
  return done;
}

std::int64_t entriesIn(const std::string& cache) {
  return CacheFile(cache).integer("SELECT count(*) FROM stream_facts");
}

std::string cacheHome(const TempDir& home) { return "XDG_CACHE_HOME=" + home.path(); }
std::string cacheFileIn(const TempDir& home) { return home.file("mp3tohtml/facts.sqlite3"); }

struct OptionsCase {
  const char* name;
  const char* dir;  // below the songs
  std::vector<std::string> options;
  int entries;  // files kept by the first run
};

void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class CliCacheOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CliCacheOptionsTest, PagesFromAFullCacheAreThoseOfAnEmptyOneAndOfNone) {
  const OptionsCase& c = GetParam();
  const std::string top = songs().path(c.dir);
  const TempDir home;
  std::vector<std::string> uncachedArgs = c.options;
  uncachedArgs.push_back("--no-cache");
  const Outcome uncached = run(top, uncachedArgs, {cacheHome(home)});
  ASSERT_EQ(uncached.result.exitCode, 0) << uncached.result.err;
  EXPECT_FALSE(fs::exists(home.file("mp3tohtml")));

  const Outcome cold = run(top, c.options, {cacheHome(home)});
  ASSERT_EQ(cold.result.exitCode, 0) << cold.result.err;
  EXPECT_EQ(cold.result.err, "");
  if (c.entries == 0) {
    EXPECT_FALSE(fs::exists(home.file("mp3tohtml"))) << "a run that reads no stream makes no cache";
  } else {
    EXPECT_EQ(entriesIn(cacheFileIn(home)), c.entries);
  }
  const Outcome warm = run(top, c.options, {cacheHome(home)});
  ASSERT_EQ(warm.result.exitCode, 0) << warm.result.err;
  EXPECT_EQ(warm.result.err, "");

  ASSERT_FALSE(uncached.pages.empty());
  EXPECT_TRUE(cold.pages == uncached.pages);
  EXPECT_TRUE(warm.pages == uncached.pages);
  EXPECT_EQ(warm.result.out, uncached.result.out);
}

const std::vector<std::string> kStreamsOfThePage = {"--accurate-info", "--bitrate", "--id3-popup"};

// top: song, vbr, both and notes.txt are kept; garbage is not (TagLib finds no stream in it), and
// _partial only when it gets a row. others: every file is kept where its bytes are read, only the
// MP3s where only streams are.
INSTANTIATE_TEST_SUITE_P(
    Options, CliCacheOptionsTest,
    ::testing::Values(OptionsCase{"StreamsOfThePage", "top", kStreamsOfThePage, 4},
                      OptionsCase{"Playlist", "top", {"--playlist", "--no-skip-partial"}, 4},
                      OptionsCase{"Tree",
                                  "top",
                                  {"--recursive", "--playlist", "--accurate-info", "--bitrate", "--id3-popup", "--utf8",
                                   "--standard-links", "--link-prefix", "/music/"},
                                  5},
                      OptionsCase{"Modern", "top", {"--style", "modern"}, 4},
                      OptionsCase{"ModernTree", "top", {"--style", "modern", "--recursive", "--no-skip-partial"}, 6},
                      OptionsCase{"NoStreamRead", "top", {"--accurate-info"}, 0},
                      OptionsCase{"ReadingsWithoutStreams", "top", {"--bitrate", "--id3-popup"}, 0},
                      OptionsCase{"OthersStreamsOfThePage", "others", kStreamsOfThePage, 11},
                      OptionsCase{"OthersBitrateOnly", "others", {"--accurate-info", "--bitrate"}, 11},
                      OptionsCase{"OthersPlaylist", "others", {"--playlist"}, 3},
                      OptionsCase{"OthersModern", "others", {"--style", "modern"}, 11},
                      OptionsCase{"OthersReadingsWithoutStreams", "others", {"--bitrate", "--id3-popup"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliCacheTest, RunsOfOtherOptionsShareOneCacheAndWriteTheirOwnPages) {
  // Each run finds entries the others made: of the bytes only, or with streams another rule read.
  const std::string dir = songs().path("others");
  const TempDir home;
  const std::vector<std::vector<std::string>> optionSets = {
      {"--style", "modern"}, kStreamsOfThePage, {"--playlist"}, {"--style", "modern"}};
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(options.front());
    const Outcome cached = run(dir, options, {cacheHome(home)});
    std::vector<std::string> uncachedArgs = options;
    uncachedArgs.push_back("--no-cache");
    const Outcome uncached = run(dir, uncachedArgs, {cacheHome(home)});
    ASSERT_EQ(cached.result.exitCode, 0) << cached.result.err;
    EXPECT_EQ(cached.result.err, "");
    EXPECT_TRUE(cached.pages == uncached.pages);
  }
  EXPECT_EQ(entriesIn(cacheFileIn(home)), 11);
}

// What only the cache can then tell: `to` for `from` (as long) in the facts of every entry.
void replaceInEntries(const std::string& cache, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  CacheFile(cache).execute("UPDATE stream_facts SET facts = CAST(replace(CAST(facts AS TEXT), '" + from + "', '" + to +
                           "') AS BLOB)");
}

TEST(CliCacheTest, AFullCacheGivesTheFactsItHolds) {
  const std::string top = songs().path("top");
  const TempDir home;
  ASSERT_EQ(run(top, {"--playlist"}, {cacheHome(home)}).result.exitCode, 0);
  // What only the cache can have told.
  replaceInEntries(cacheFileIn(home), "Night Train", "Kept Trains");
  const Outcome warm = run(top, {"--playlist"}, {cacheHome(home)});
  EXPECT_NE(warm.pages.at("index.m3u").find("The Rails - Kept Trains\n"), std::string::npos)
      << warm.pages.at("index.m3u");
  const Outcome uncached = run(top, {"--playlist", "--no-cache"}, {cacheHome(home)});
  EXPECT_NE(uncached.pages.at("index.m3u").find("The Rails - Night Train\n"), std::string::npos);
}

// A cache of 1.0.0, whose reader read facts 1 (a header-less VBR stream as CBR at its first
// frame), is read again once after the upgrade: none of what it kept is shown.
TEST(CliCacheTest, ACacheOfThePreviousReaderIsReadAgain) {
  const std::string top = songs().path("top");
  const TempDir home;
  ASSERT_EQ(run(top, {"--playlist"}, {cacheHome(home)}).result.exitCode, 0);
  CacheFile cache(cacheFileIn(home));
  const std::string version = cache.text("SELECT version FROM readers");
  const std::size_t facts = version.rfind(", facts ");
  ASSERT_NE(facts, std::string::npos) << version;
  cache.execute("UPDATE readers SET version = '" + version.substr(0, facts) + ", facts 1'");
  replaceInEntries(cacheFileIn(home), "Night Train", "Kept Trains");
  const Outcome upgraded = run(top, {"--playlist"}, {cacheHome(home)});
  EXPECT_NE(upgraded.pages.at("index.m3u").find("The Rails - Night Train\n"), std::string::npos)
      << upgraded.pages.at("index.m3u");
}

// Overwrites `from` with `to` (as long) inside the file, then puts its mtime back.
void rewriteInPlace(const std::string& path, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string bytes = readFile(path);
  const std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(at));
  file.write(to.data(), static_cast<std::streamsize>(to.size()));
  file.close();
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST(CliCacheTest, AFileIsKeptInEachDirectoryItIsReadInAndReadAgainWhereItMoves) {
  const TempDir tree;
  for (const char* sub : {"a", "b", "c"}) tree.mkdir(sub);
  fs::copy_file(songs().path("top/song.mp3"), tree.file("a/song.mp3"));
  fs::create_hard_link(tree.file("a/song.mp3"), tree.file("b/linked.mp3"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // settled
  const TempDir home;
  const std::string cache = cacheFileIn(home);
  const std::vector<std::string> args = {"--recursive", "--playlist"};
  const auto shows = [](const Outcome& outcome, const char* list, const char* title) {
    return outcome.pages.at(list).find(std::string("The Rails - ") + title + "\n") != std::string::npos;
  };
  ASSERT_EQ(run(tree.path(), args, {cacheHome(home)}).result.exitCode, 0);
  EXPECT_EQ(entriesIn(cache), 2) << "one entry in each directory";
  replaceInEntries(cache, "Night Train", "Kept Trains");
  const Outcome linked = run(tree.path(), args, {cacheHome(home)});
  EXPECT_TRUE(shows(linked, "a/index.m3u", "Kept Trains"));
  EXPECT_TRUE(shows(linked, "b/index.m3u", "Kept Trains"));

  fs::rename(tree.file("b/linked.mp3"), tree.file("c/moved.mp3"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const Outcome moved = run(tree.path(), args, {cacheHome(home)});
  EXPECT_TRUE(shows(moved, "c/index.m3u", "Night Train")) << moved.pages.at("c/index.m3u");
  replaceInEntries(cache, "Night Train", "Kept Trains");
  const Outcome later = run(tree.path(), args, {cacheHome(home)});
  EXPECT_TRUE(shows(later, "c/index.m3u", "Kept Trains")) << "found where it was read the last time";
  EXPECT_TRUE(shows(later, "a/index.m3u", "Kept Trains"));
}

TEST(CliCacheTest, ThePageAndPlaylistTheRunReplacesAreNotKept) {
  const TempDir dir;
  fs::copy_file(songs().path("top/song.mp3"), dir.file("song.mp3"));
  const TempDir home;
  ChildSetup setup;
  setup.environment = {cacheHome(home), testing::kFixedEpoch};
  // Run after run, each finding the pages of the one before.
  const std::vector<std::string> args = {"--accurate-info", "--bitrate", "--id3-popup", "--playlist", dir.path()};
  ASSERT_EQ(testing::runCli(args, setup).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // the song and the run's files settled
  ASSERT_EQ(testing::runCli(args, setup).exitCode, 0);
  ASSERT_TRUE(fs::exists(dir.file("index.m3u")));
  EXPECT_EQ(entriesIn(cacheFileIn(home)), 1) << "the song alone, though the page and playlist are read";
}

TEST(CliCacheTest, AFileRewrittenInPlaceWithItsMtimePutBackIsReadAgainAtOnceAndLater) {
  const std::string dir = songs().path("rewritten");
  const TempDir home;
  const Outcome cold = run(dir, {"--playlist"}, {cacheHome(home)});
  ASSERT_EQ(cold.result.exitCode, 0);
  ASSERT_EQ(entriesIn(cacheFileIn(home)), kManySongs);
  ASSERT_NE(cold.pages.at("index.m3u").find("The Rails - Night Train\n"), std::string::npos);

  rewriteInPlace(dir + "/song 7.mp3", "Night Train", "Dawn Trains");
  const Outcome atOnce = run(dir, {"--playlist"}, {cacheHome(home)});
  const Outcome uncached = run(dir, {"--playlist", "--no-cache"}, {cacheHome(home)});
  EXPECT_NE(uncached.pages.at("index.m3u").find("The Rails - Dawn Trains\n"), std::string::npos);
  EXPECT_TRUE(atOnce.pages == uncached.pages) << atOnce.pages.at("index.m3u");

  // Settled again, its stamp differs from the one kept only in the ctime.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const Outcome later = run(dir, {"--playlist"}, {cacheHome(home)});
  EXPECT_TRUE(later.pages == uncached.pages) << later.pages.at("index.m3u");
  EXPECT_EQ(CacheFile(cacheFileIn(home))
                .integer("SELECT count(*) FROM stream_facts WHERE instr(facts, CAST('Dawn Trains' AS BLOB)) > 0"),
            1);
}

TEST(CliCacheTest, AFileTheUserMayNotReadShowsNoStreamWhateverAnotherUserKept) {
  // The cache knows the song from a run of its owner; nobody else may read it.
  const TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  fs::copy_file(songs().path("top/song.mp3"), dir.file("private.mp3"));
  fs::copy_file(songs().path("top/vbr.mp3"), dir.file("shared.mp3"));
  // Not MP3s: their bytes alone (a frame's start, a tag) would show on the page.
  const std::string bytes = std::string("\xFF\xFB\xB0\x64", 4) + std::string(300, 'x') + id3v1Tag("Secret", "Me");
  dir.write("private.txt", bytes);
  dir.write("shared.txt", bytes);
  for (const auto& [name, mode] :
       {std::pair{"private.mp3", 0600}, {"shared.mp3", 0644}, {"private.txt", 0600}, {"shared.txt", 0644}}) {
    ::chmod(dir.file(name).c_str(), static_cast<mode_t>(mode));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // every stamp settled
  const TempDir home;
  const std::string cache = home.file("facts.sqlite3");
  const std::vector<std::string> args = {"--accurate-info", "--bitrate", "--id3-popup", "--playlist"};
  std::vector<std::string> cached = args;
  cached.insert(cached.end(), {"--cache", cache});
  const Outcome owner = run(dir.path(), cached, {});
  ASSERT_EQ(owner.result.exitCode, 0) << owner.result.err;
  ASSERT_EQ(entriesIn(cache), 4);
  // Handed to the other user, whose cache then claims facts of a file they may not read.
  ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(cache.c_str(), 65534, 65534), 0);

  const Outcome other = run(dir.path(), cached, {}, true);
  std::vector<std::string> uncached = args;
  uncached.push_back("--no-cache");
  const Outcome otherUncached = run(dir.path(), uncached, {}, true);
  EXPECT_EQ(other.result.exitCode, 0);
  EXPECT_EQ(other.result.err, "");
  ASSERT_EQ(otherUncached.result.exitCode, 0);
  EXPECT_TRUE(other.pages == otherUncached.pages) << other.pages.at("index.html");
  EXPECT_FALSE(other.pages == owner.pages) << "the owner's page shows what only the owner may read";
  const auto secrets = [](const Outcome& outcome) {
    const std::string& page = outcome.pages.at("index.html");
    int count = 0;
    for (std::size_t at = page.find("Secret"); at != std::string::npos; at = page.find("Secret", at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(secrets(owner), 2) << owner.pages.at("index.html");
  EXPECT_EQ(secrets(other), 1) << "only shared.txt's tag";
}

// Holds a write lock on a cache from another process until it goes out of scope.
class LockHolder {
 public:
  explicit LockHolder(const std::string& cache) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      int status = 1;
      std::unique_ptr<CacheFile> file;  // held, and its lock with it, until released
      try {
        file = std::make_unique<CacheFile>(cache);
        file->execute("BEGIN EXCLUSIVE");
        status = 0;
      } catch (...) {
      }
      const char byte = static_cast<char>(status);
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      char ignored;
      while (::read(release_[0], &ignored, 1) > 0) {
      }
      ::_exit(status);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char byte = 1;
    const bool told = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!told || byte != 0) throw std::runtime_error("the cache could not be locked");
  }
  ~LockHolder() {
    ::close(release_[1]);
    ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

// A cache that cannot be used, made under home; how the run is started and what it tells.
struct Trouble {
  std::vector<std::string> args = {};
  std::vector<std::string> environment = {};
  bool unprivileged = false;
  std::string cache = {};                   // the file to find unchanged, if there is one
  std::unique_ptr<LockHolder> holder = {};  // for as long as the run
  std::string warning = {};                 // the line on standard error; empty: none
};

struct TroubleCase {
  const char* name;
  Trouble (*make)(const TempDir& home);
};

void PrintTo(const TroubleCase& c, std::ostream* out) { *out << c.name; }

// A cache made by a first run over `dir`, emptied again.
std::string emptyCacheIn(const TempDir& home, const std::string& dir) {
  if (run(dir, {"--playlist"}, {cacheHome(home)}).result.exitCode != 0) throw std::runtime_error("no first run");
  CacheFile(cacheFileIn(home)).execute("DELETE FROM stream_facts");
  return cacheFileIn(home);
}

std::string notUsed(const std::string& path, const std::string& reason) {
  return "mp3tohtml: cache not used: " + path + ": " + reason + "\n";
}

class CliCacheTroubleTest : public ::testing::TestWithParam<TroubleCase> {};

TEST_P(CliCacheTroubleTest, TheRunGoesOnWithoutTheCacheAndWritesTheSamePages) {
  // A directory of its own: the unprivileged runs must be able to write their pages in it.
  const std::string dir = songs().path("many/b");
  ::chmod(dir.c_str(), 0777);
  const TempDir home;
  Trouble trouble = GetParam().make(home);
  const std::string before = trouble.cache.empty() ? "" : readFile(trouble.cache);
  std::vector<std::string> args = {"--playlist", "--accurate-info", "--bitrate"};
  args.insert(args.end(), trouble.args.begin(), trouble.args.end());
  const Outcome troubled = run(dir, args, trouble.environment, trouble.unprivileged);
  trouble.holder.reset();

  EXPECT_EQ(troubled.result.exitCode, 0);
  EXPECT_EQ(troubled.result.err, trouble.warning);
  const Outcome uncached = run(dir, {"--playlist", "--accurate-info", "--bitrate", "--no-cache"}, {});
  ASSERT_EQ(uncached.result.exitCode, 0);
  EXPECT_TRUE(troubled.pages == uncached.pages);
  if (!trouble.cache.empty()) {
    EXPECT_TRUE(readFile(trouble.cache) == before) << "the cache changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Caches, CliCacheTroubleTest,
    ::testing::Values(TroubleCase{"CorruptAtTheDefaultPlace",
                                  [](const TempDir& home) {
                                    home.mkdir("mp3tohtml");
                                    const std::string cache =
                                        home.write("mp3tohtml/facts.sqlite3", std::string(4096, 'x'));
                                    return Trouble{.environment = {cacheHome(home)},
                                                   .cache = cache,
                                                   .warning = notUsed(cache, "file is not a database")};
                                  }},
                      TroubleCase{"LockedAtTheDefaultPlace",
                                  [](const TempDir& home) {
                                    const std::string cache = emptyCacheIn(home, songs().path("many/a"));
                                    return Trouble{.environment = {cacheHome(home)},
                                                   .holder = std::make_unique<LockHolder>(cache),
                                                   .warning = notUsed(cache, "database is locked")};
                                  }},
                      TroubleCase{"ChosenInADirectoryThatCannotBeWritten",
                                  [](const TempDir& home) {
                                    const std::string cache = home.file("facts.sqlite3");
                                    return Trouble{.args = {"--cache", cache},
                                                   .unprivileged = true,
                                                   .warning = notUsed(cache, "Permission denied")};
                                  }},
                      TroubleCase{"ChosenAndReadOnly",
                                  [](const TempDir& home) {
                                    const std::string cache = emptyCacheIn(home, songs().path("many/a"));
                                    ::chmod(cache.c_str(), 0444);
                                    // Only the file is read-only: the directory is the user's.
                                    ::chown(home.file("mp3tohtml").c_str(), 65534, 65534);
                                    return Trouble{.args = {"--cache", cache},
                                                   .unprivileged = true,
                                                   .cache = cache,
                                                   .warning = notUsed(cache, "Permission denied")};
                                  }},
                      TroubleCase{"DefaultPlaceThatCannotBeMade",
                                  [](const TempDir& home) {
                                    // Nobody may make mp3tohtml/ in it: quietly no cache.
                                    return Trouble{.environment = {cacheHome(home)}, .unprivileged = true};
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliCacheTest, TwoRunsAtOnceIntoOneCacheBothSucceed) {
  const TempDir home;
  const std::vector<std::string> environment = {cacheHome(home), testing::kFixedEpoch};
  std::vector<std::unique_ptr<testing::WatchedRun>> runs;
  for (const char* half : {"many/a", "many/b"}) {
    removePages(songs().path(half));
    runs.push_back(std::make_unique<testing::WatchedRun>(
        std::vector<std::string>{MP3TOHTML_CLI, "--playlist", songs().path(half)}, environment));
  }
  for (const auto& started : runs) {
    const testing::WatchedOutcome outcome = started->wait(std::chrono::seconds(120));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
  }
  EXPECT_EQ(entriesIn(cacheFileIn(home)), 2 * kManySongs);
  for (const char* half : {"many/a", "many/b"}) {
    const std::map<std::string, std::string> atOnce = pagesIn(songs().path(half));
    const Outcome uncached = run(songs().path(half), {"--playlist", "--no-cache"}, {});
    EXPECT_TRUE(atOnce == uncached.pages) << half;
  }
}

// Where a run that reads streams keeps them, by the environment and the options; the path below
// the test's directory, or nothing.
struct PlaceCase {
  const char* name;
  std::vector<std::string> environment;  // "@" stands for the test's directory
  std::vector<std::string> options;
  const char* place;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class CliCachePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CliCachePlaceTest, TheCacheIsWhereTheRulesPutItAndNowhereElse) {
  const PlaceCase& c = GetParam();
  const TempDir root;
  root.mkdir("home");
  std::vector<std::string> environment;
  for (std::string variable : c.environment) {
    if (const std::size_t at = variable.find('@'); at != std::string::npos) variable.replace(at, 1, root.path());
    environment.push_back(variable);
  }
  std::vector<std::string> options = {"--playlist"};
  for (std::string option : c.options) {
    if (const std::size_t at = option.find('@'); at != std::string::npos) option.replace(at, 1, root.path());
    options.push_back(option);
  }
  const Outcome done = run(songs().path("top/sub"), options, environment);
  EXPECT_EQ(done.result.exitCode, 0);
  EXPECT_EQ(done.result.err, "");
  std::vector<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    if (entry.is_regular_file()) made.push_back(fs::relative(entry.path(), root.path()).string());
  }
  EXPECT_EQ(made, c.place ? std::vector<std::string>{c.place} : std::vector<std::string>{});
  if (c.place && c.options.empty()) {
    const fs::perms made = fs::status(fs::path(root.file(c.place)).parent_path()).permissions();
    EXPECT_EQ(made & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << "a place made for the cache is its user's alone";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, CliCachePlaceTest,
    ::testing::Values(
        PlaceCase{"XdgCacheHome", {"XDG_CACHE_HOME=@/xdg", "HOME=@/home"}, {}, "xdg/mp3tohtml/facts.sqlite3"},
        PlaceCase{"Home", {"HOME=@/home"}, {}, "home/.cache/mp3tohtml/facts.sqlite3"},
        PlaceCase{
            "RelativeXdgCacheHome", {"XDG_CACHE_HOME=xdg", "HOME=@/home"}, {}, "home/.cache/mp3tohtml/facts.sqlite3"},
        PlaceCase{"Neither", {}, {}, nullptr},
        PlaceCase{"Chosen", {"XDG_CACHE_HOME=@/xdg"}, {"--cache", "@/mine.sqlite3"}, "mine.sqlite3"},
        PlaceCase{"NoCache", {"XDG_CACHE_HOME=@/xdg", "HOME=@/home"}, {"--no-cache"}, nullptr},
        PlaceCase{"NoCacheWinsOverChosen", {}, {"--cache", "@/mine.sqlite3", "--no-cache"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
