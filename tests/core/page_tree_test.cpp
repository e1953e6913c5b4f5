// Recursive runs and playlists, written to real directories through the real page files.

#include "generator/run/generate_index_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/auto_html.h"
#include "metadata/mp3_header.h"
#include "platform/posix/atomic_page_file.h"
#include "support/forwarding_file_system.h"
#include "support/generator_fakes.h"
#include "support/page_batches.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::readFile;
using testing::TempDir;

// The real files, with audio facts made up by name and listings refused on request.
class TreeFiles final : public testing::ForwardingFileSystem {
 public:
  // A refused directory gives an empty listing with an error text instead of throwing. The text
  // has the form "DIR: Permission denied", which the failing-subdirectory test expects to find
  // unchanged in the run's reports.
  ListResult listFiles(std::string_view directory) override {
    if (refused.count(std::string(directory))) return ListResult{{}, std::string(directory) + ": Permission denied"};
    return ForwardingFileSystem::listFiles(directory);
  }
  // The real facts are read first, so a row's size still comes from the file on disk; just the
  // audio part is replaced, and that for listed names alone.
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override {
    FileFacts facts = ForwardingFileSystem::readFacts(directory, name, wanted);
    const auto found = audio.find(std::string(name));
    if (found != audio.end()) facts.audio = found->second;
    return facts;
  }

  // Keyed by bare file name, not by path, so files of the same name in two directories would get
  // the same facts.
  std::map<std::string, AudioFacts> audio;
  // Whole directory paths, compared as strings: a test must insert the same spelling the run asks
  // with, such as dir.file("b").
  std::set<std::string> refused;
};

// The real page file, refusing to open in the directories named.
class TreePageFile final : public PageFile {
 public:
  // The directory is recorded before the refusal is checked, so an attempt that was refused shows
  // up in `opened` as well.
  IoStatus open(std::string_view directory, std::string_view name) override {
    opened.emplace_back(directory);
    if (refused.count(std::string(directory)))
      return IoStatus::failure(std::string(directory) + ": Read-only file system");
    return real_.open(directory, name);
  }
  IoStatus write(std::string_view bytes) override { return real_.write(bytes); }
  IoStatus commit() override { return real_.commit(); }
  void abandon() noexcept override { real_.abandon(); }

  std::set<std::string> refused;
  std::vector<std::string> opened;

 private:
  AtomicPageFile real_;
};

// A bare page (no scripts, styles, texts or creation line) keeps the expected bytes short.
struct Bench {
  Bench() {
    state.texts = PageTexts{"", "", ""};
    options.javascript = options.css = options.creationTime = false;
  }

  // The directory is listed anew at each call, so a second run on the same bench sees the files
  // the first one wrote. `list` may be null, which is how a test runs without a playlist file.
  GenerationResult run(PageFile* list) {
    state.directory = dir.path();
    ListResult listed = files.listFiles(dir.path());
    // An EXPECT and not an ASSERT, since the ASSERT macros return without a value and this
    // function has one to return.
    EXPECT_EQ(listed.error, "");
    state.listing.entries = std::move(listed.names);
    RunServices run{files, clock};
    // With the batch set, a recursive run's pages go there, while a run of one directory writes
    // through `page`. A test that wants a page refused must therefore arm the one its run uses.
    run.batch = &batch;
    const AutoHtmlServices services{run, PageFiles{page, list}, shell, messages};
    return runAutoHtml(state, options, header, services, progress);
  }
  GenerationResult run() { return run(&playlist); }

  std::string at(std::string_view relative) const { return readFile(dir.file(relative)); }
  bool exists(std::string_view relative) const { return std::filesystem::exists(dir.file(relative)); }

  // Declared first, so it is built before the other members and destroyed after them: the page
  // files are gone before their directory is.
  TempDir dir;
  TreeFiles files;
  HeaderReadings header;
  AppState state;
  PageOptions options;
  TreePageFile page;
  AtomicPageFile playlist;
  testing::RefusingPageBatch batch;  // a recursive run's pages, the starting one too
  testing::FixedClock clock{DateTime{2004, 5, 10, 21, 7, 3}};
  testing::RecordingShell shell;
  testing::RecordingMessages messages;
  // Holds the address of `state`, which must therefore stay declared above it and outlive it.
  testing::RecordingProgress progress{&state};
};

const std::string kStart = "<HTML>\r\n<BODY>\r\n";
// The opening expected with standardLinks set: the same page with its charset declared. The
// classic links go with the shorter kStart.
const std::string kStartDeclared = "<HTML>\r\n<meta charset=\"windows-1252\">\r\n<BODY>\r\n";
const std::string kTable = "<TABLE BORDER=10% PADDING=0%>\r\n";
// Built from the two strings above. Objects of one file are initialised from top to bottom, so
// these constants can't be reordered freely: moved above kTable, this one would read a string not
// yet built.
const std::string kTop = kStart + kTable;
const std::string kKey =
    "<TR><TD BGCOLOR=\"&H00FF00\">Number</TD><TD BGCOLOR=\"&H00FF00\">Song</TD><TD BGCOLOR=\"&H00FF00\">Size in "
    "bytes</TD></TR>\r\n";
const std::string kEnd = "</TABLE>\r\n</BODY></HTML>\r\n";
// Ends each page of a recursive run, the starting one included. A run of one directory leaves it
// off its page, as the PlaylistAlone case shows, though its playlist still carries it.
const std::string kMark = "<!-- mp3tohtml -->\r\n";

const std::string kHandWritten = "<html><body>mine</body></html>\n";
// Exactly what a recursive run writes for a directory without songs or subdirectories, as for
// "Zed" below. Other tests put it in place beforehand as a page the run must recognise as its own.
const std::string kOurs = kTop + kKey + kEnd + kMark;

// The address goes in as given, so callers pass it already encoded, as in "/my%20music/index.m3u".
std::string playAll(const std::string& address) { return "<P><A HREF=\"" + address + "\">Play all</A></P>\r\n"; }

// A directory's row has neither number nor size, and its text ends in a slash. Callers pass the
// address encoded and the text escaped: "/R%26B+live/list+page.htm" with "R&amp;B live".
std::string dirRow(const std::string& address, const std::string& text) {
  return "<TR><TD ALIGN=LEFT></TD><TD>\r\n<a class=\"three\" HREF=\"" + address + "\">" + text +
         "/</A> </TD><TD ALIGN=RIGHT></TD></TR>\r\n";
}

// `v` counts the files alone, from 1. After the rows for "a b" and "Zed" the first file is still
// number 1.
std::string fileRow(int v, const std::string& address, const std::string& text, const std::string& size) {
  return "<TR><TD ALIGN=LEFT>" + std::to_string(v) + "</TD><TD>\r\n<a class=\"three\" HREF=\"" + address + "\">" +
         text + "</A> </TD><TD ALIGN=RIGHT>" + size + "</TD></TR>\r\n";
}

// top.mp3 and notes.txt; "a b" holding "x y.mp3"; an empty "Zed"; a hidden directory and a
// symlink to "a b", neither of which is walked.
void makeTree(const TempDir& dir) {
  // The contents matter by their length, which is the size in the row: five bytes here, so the
  // expected row says "5".
  dir.write("top.mp3", "12345");
  dir.write("notes.txt", "1");
  dir.mkdir("a b");
  dir.write("a b/x y.mp3", "123");
  // Plain byte order would put "Zed" before "a b". The expected pages have it after, so this pair
  // of names also pins the order of the directory rows.
  dir.mkdir("Zed");
  dir.mkdir(".hidden");
  dir.write(".hidden/h.mp3", "1");
  // The target is relative and is resolved from the link's own directory, so it names the "a b"
  // made above. A run that took the link for a directory would add a row for "link" to the
  // starting page.
  std::filesystem::create_directory_symlink("a b", dir.file("link"));
}

struct TreeCase {
  const char* name;
  std::function<void(AdvancedOptions&)> change;
  // Complete in both directions: a file named here must have these bytes, and an "index." file
  // found but not named here fails the case.
  std::map<std::string, std::string> files;  // every page and playlist, by path below the tree
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name with it;
// otherwise a failure would show the raw bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class WholeTreeTest : public ::testing::TestWithParam<TreeCase> {};

// Each case runs once over the same tree. The bytes are compared file by file, then the set of
// files found on disk is compared with the set expected, so a page too many fails as surely as one
// missing or different.
TEST_P(WholeTreeTest, WritesExactlyTheseFiles) {
  Bench b;
  makeTree(b.dir);
  GetParam().change(b.options.advanced);
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_EQ(result.reports, std::vector<std::string>{});
  EXPECT_FALSE(result.subdirectoryFailed);
  for (const auto& [path, bytes] : GetParam().files) EXPECT_EQ(b.at(path), bytes) << path;
  for (const char* none : {".hidden/index.html", ".hidden/index.m3u", "a b/index.m3u.tmp"}) {
    EXPECT_FALSE(b.exists(none)) << none;
  }
  std::set<std::string> written;
  // The iterator doesn't follow symlinks to directories by default, so the pages in "a b" are
  // found once and not a second time below "link".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(b.dir.path())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 tries just the start of the name, so this is a prefix test. It takes
    // pages and playlists together, and would also take a temporary such as "index.m3u.tmp".
    if (name.rfind("index.", 0) == 0) written.insert(std::filesystem::relative(entry.path(), b.dir.path()).string());
  }
  std::set<std::string> expected;
  for (const auto& [path, bytes] : GetParam().files) expected.insert(path);
  EXPECT_EQ(written, expected);
  // One file is opened for the user, the starting page, however many pages the run wrote.
  EXPECT_EQ(b.shell.files, std::vector<std::string>{b.dir.file("index.html")});
  EXPECT_TRUE(b.messages.reasons.empty());
  EXPECT_FALSE(b.state.busy);
}

// clang-format off
const TreeCase kTrees[] = {
    {"RecursiveClassic",
     [](AdvancedOptions& a) { a.recursive = true; },
     {{"index.html", kTop + kKey + dirRow("/a+b/index.html", "a b") + dirRow("/Zed/index.html", "Zed") +
                         fileRow(1, "/notes.txt", "notes.txt", "1") + fileRow(2, "/top.mp3", "top.mp3", "5") + kEnd +
                         kMark},
      {"a b/index.html", kTop + kKey + fileRow(1, "/a+b/x+y.mp3", "x y.mp3", "3") + kEnd + kMark},
      {"Zed/index.html", kTop + kKey + kEnd + kMark}}},
    {"RecursivePlaylistStandardBelowPrefix",
     [](AdvancedOptions& a) {
       // With standardLinks a space becomes %20 both in the prefix and in the names, where the
       // classic links of the case above have a plus sign.
       a.recursive = a.playlist = a.standardLinks = true;
       a.linkPrefix = "/my music/";
     },
     // "Play all" links as the rows do; the entries are relative to their playlist.
     {{"index.html", kStartDeclared + playAll("/my%20music/index.m3u") + kTable + kKey +
                         dirRow("/my%20music/a%20b/index.html", "a b") + dirRow("/my%20music/Zed/index.html", "Zed") +
                         fileRow(1, "/my%20music/notes.txt", "notes.txt", "1") +
                         fileRow(2, "/my%20music/top.mp3", "top.mp3", "5") + kEnd + kMark},
      {"index.m3u", "#EXTM3U\n#EXTINF:-1,top.mp3\ntop.mp3\n# <!-- mp3tohtml -->\n"},
      {"a b/index.html", kStartDeclared + playAll("/my%20music/a%20b/index.m3u") + kTable + kKey +
                             fileRow(1, "/my%20music/a%20b/x%20y.mp3", "x y.mp3", "3") + kEnd + kMark},
      {"a b/index.m3u", "#EXTM3U\n#EXTINF:-1,x y.mp3\nx y.mp3\n# <!-- mp3tohtml -->\n"},
      {"Zed/index.html", kStartDeclared + playAll("/my%20music/Zed/index.m3u") + kTable + kKey + kEnd + kMark},
      {"Zed/index.m3u", "#EXTM3U\n# <!-- mp3tohtml -->\n"}}},
    {"PlaylistAlone",
     [](AdvancedOptions& a) { a.playlist = true; },
     {{"index.html", kStart + playAll("/index.m3u") + kTable + kKey + fileRow(1, "/notes.txt", "notes.txt", "1") +
                         fileRow(2, "/top.mp3", "top.mp3", "5") + kEnd},
      {"index.m3u", "#EXTM3U\n#EXTINF:-1,top.mp3\ntop.mp3\n# <!-- mp3tohtml -->\n"}}},
};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Trees, WholeTreeTest, ::testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Every file below the tree, by relative path.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  // Keyed by relative path and holding the bytes, so comparing two snapshots shows files added,
  // removed and changed at once.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // Directories are left out. So is the link in the tree, since this check looks at what a link
    // points to, and that is a directory.
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), dir.path()).string()] = readFile(entry.path());
  }
  return files;
}

struct RerunCase {
  const char* name;
  std::function<void(AdvancedOptions&)> change;
  // Varied because a page has to leave itself out under whatever name it was given, with a space
  // or an extension in capitals too.
  std::string outputName;
};

void PrintTo(const RerunCase& c, std::ostream* os) { *os << c.name; }

class RerunTest : public ::testing::TestWithParam<RerunCase> {};

// With either option a page lists neither itself nor its playlist, so that a second run (as
// from cron) writes what the first one did instead of rows for the files the first one wrote.
TEST_P(RerunTest, TheSecondRunWritesWhatTheFirstDid) {
  Bench b;
  makeTree(b.dir);
  GetParam().change(b.options.advanced);
  b.state.outputName = GetParam().outputName;
  const GenerationResult first = b.run();
  ASSERT_TRUE(first.written) << first.error;
  // Directory rows aren't counted: the recursive cases also have rows for "a b" and "Zed", and the
  // number is still 2.
  EXPECT_EQ(first.rows, 2u);  // notes.txt and top.mp3
  // Taken between the runs, so it holds the tree's own files together with all that the first run
  // wrote.
  const std::map<std::string, std::string> written = snapshot(b.dir);
  const GenerationResult second = b.run();
  ASSERT_TRUE(second.written) << second.error;
  EXPECT_EQ(second.rows, 2u);
  EXPECT_EQ(snapshot(b.dir), written);
  // Stops at the shorter of the two lists, so the index is valid in both. A run of one directory
  // has no subpages to compare.
  for (std::size_t i = 0; i < first.subpages.size() && i < second.subpages.size(); ++i) {
    EXPECT_EQ(second.subpages[i].rows, first.subpages[i].rows) << first.subpages[i].path;
  }
}

// clang-format off
const RerunCase kReruns[] = {
    {"Playlist", [](AdvancedOptions& a) { a.playlist = true; }, "index.html"},
    {"Recursive", [](AdvancedOptions& a) { a.recursive = true; }, "index.html"},
    {"RecursivePlaylist", [](AdvancedOptions& a) { a.recursive = a.playlist = true; }, "index.html"},
    {"PlaylistOwnName", [](AdvancedOptions& a) { a.playlist = true; }, "list page.htm"},
    {"RecursiveOwnName", [](AdvancedOptions& a) { a.recursive = true; }, "songs.HTML"},
};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reruns, RerunTest, ::testing::ValuesIn(kReruns),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// What one directory's page lists of the files a run (this one or an earlier one) may have
// left there, beside song.mp3.
struct ListedCase {
  const char* name;
  std::function<void(AdvancedOptions&)> change;
  // Written beside song.mp3 before the run, by name, as if left by an earlier run or put there by
  // the user.
  std::map<std::string, std::string> present;
  // A file the run itself writes is left out whatever it held before, like index.m3u with the
  // playlist option. One it doesn't write is left out by its contents: a playlist ending in the
  // recognition line goes, one without it stays listed.
  std::set<std::string> listed;  // besides song.mp3
};

void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.name; }

class OwnFilesListedTest : public ::testing::TestWithParam<ListedCase> {};

// The page is searched for each present file's row, and the row count is checked as well, so a row
// for some file the case doesn't name fails too.
TEST_P(OwnFilesListedTest, ListsExactlyThese) {
  Bench b;
  GetParam().change(b.options.advanced);
  b.dir.write("song.mp3", "1");
  for (const auto& [name, bytes] : GetParam().present) b.dir.write(name, bytes);
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written) << result.error;
  const std::string page = b.at("index.html");
  // The one added is song.mp3, which each case has. With nothing in `listed` the page must have
  // exactly one row.
  EXPECT_EQ(result.rows, GetParam().listed.size() + 1);
  // One name serves as address and as text, which works because these names hold nothing that
  // needs encoding. Matching as far as the closing tag keeps "index.m3u" from being found inside
  // "index.m3u8".
  const auto row = [&](const std::string& name) { return "HREF=\"/" + name + "\">" + name + "</A>"; };
  EXPECT_NE(page.find(row("song.mp3")), std::string::npos);
  for (const auto& [name, bytes] : GetParam().present) {
    // Compares two truths, "has a row" and "should have one", so that a missing row and an
    // unwanted one both fail.
    EXPECT_EQ(page.find(row(name)) != std::string::npos, GetParam().listed.count(name) == 1) << name;
  }
}

// Ours by its last line, newline included. One case ends the other playlist with the same mark but
// no newline, and that file is still listed as hand-written.
const std::string kOurPlaylist = "#EXTM3U\n# <!-- mp3tohtml -->\n";
const std::string kTheirPlaylist = "#EXTM3U\nsong.mp3\n";

// clang-format off
const ListedCase kListed[] = {
    {"ClassicListsEverything",
     [](AdvancedOptions&) {},
     {{"index.html", kOurs}, {"index.m3u", kOurPlaylist}, {"index.m3u8", kOurPlaylist}},
     {"index.html", "index.m3u", "index.m3u8"}},
    {"PlaylistLeavesOutTheEarlierNameWhenOurs",
     [](AdvancedOptions& a) { a.playlist = true; },
     {{"index.html", kOurs}, {"index.m3u", kTheirPlaylist}, {"index.m3u8", kOurPlaylist}},
     {}},
    {"PlaylistListsTheEarlierNameWhenHandWritten",
     [](AdvancedOptions& a) { a.playlist = true; },
     {{"index.m3u8", kTheirPlaylist}},
     {"index.m3u8"}},
    {"RecursiveLeavesOutOurPlaylists",
     [](AdvancedOptions& a) { a.recursive = true; },
     {{"index.html", kHandWritten}, {"index.m3u", kOurPlaylist}, {"index.m3u8", kOurPlaylist}},
     {}},
    {"RecursiveListsHandWrittenPlaylists",
     [](AdvancedOptions& a) { a.recursive = true; },
     {{"index.m3u", kTheirPlaylist}, {"index.m3u8", kTheirPlaylist + "# <!-- mp3tohtml -->"}},
     {"index.m3u", "index.m3u8"}},
};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, OwnFilesListedTest, ::testing::ValuesIn(kListed),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

AudioFacts facts(std::optional<int> seconds, std::string artist, std::string title) {
  // Without `seconds` the duration stays unset, which the playlist writes as -1.
  AudioFacts audio;
  audio.durationSeconds = seconds;
  audio.artist = std::move(artist);
  audio.title = std::move(title);
  return audio;
}

// Walks one playlist through the ways a name or tag can go wrong. Each song takes two lines, a
// display line made from the tags or the name and an address line, and the two are cleaned up
// differently.
TEST(PlaylistTest, EntriesInPageOrderWithTheFactsRelativeAndEncoded) {
  Bench b;
  b.options.advanced.playlist = true;
  // The extension in capitals still makes a song, and the entry comes after a.mp3 although
  // capitals sort first in byte order.
  b.dir.write("b.MP3", "1");
  b.dir.write("a.mp3", "1");
  // The playlist keeps the space as it is, "c d.mp3", while the page's link has "c+d.mp3".
  b.dir.write("c d.mp3", "1");
  // Skipped under the default options, so it is missing from the expected playlist.
  b.dir.write("_partial.mp3", "1");
  // Given audio facts below and still absent from the playlist: an entry depends on the file's
  // name, not on facts having been found.
  b.dir.write("cover.jpg", "1");
  // The display line shows the stray byte as U+FFFD, the bytes EF BF BD, but the address has %E9,
  // so it still names the real file.
  b.dir.write("e\xE9.mp3", "1");        // ill-formed UTF-8 in the name
  // The newline becomes a space in the display line and %0A in the address, so the entry keeps to
  // its two lines.
  b.dir.write("line\nbreak.mp3", "1");  // a name that would split an entry
  // Each control character in a tag becomes one space, so the CR and LF after "Artist" leave two,
  // and the forged #EXTINF stays inside its line. With an empty artist the title isn't used: "c
  // d.mp3" is shown by its file name.
  b.files.audio = {
      {"a.mp3", facts(215, "Quiet Trio", "Cafe Blues")},
      {"b.MP3", facts(std::nullopt, "Artist\r\n#EXTINF:9,fake", "Title\t\xFF")},
      {"c d.mp3", facts(61, "", "Only a title")},
      {"cover.jpg", facts(5, "Not", "Listed")},
  };
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_EQ(b.at("index.m3u"),
            "#EXTM3U\n"
            "#EXTINF:215,Quiet Trio - Cafe Blues\na.mp3\n"
            "#EXTINF:-1,Artist  #EXTINF:9,fake - Title \xEF\xBF\xBD\nb.MP3\n"
            "#EXTINF:61,c d.mp3\nc d.mp3\n"
            "#EXTINF:-1,e\xEF\xBF\xBD.mp3\ne%E9.mp3\n"
            "#EXTINF:-1,line break.mp3\nline%0Abreak.mp3\n"
            "# <!-- mp3tohtml -->\n");
  const std::string page = b.at("index.html");
  for (const char* href : {"HREF=\"/a.mp3\"", "HREF=\"/b.MP3\"", "HREF=\"/c+d.mp3\"", "HREF=\"/e%E9.mp3\"",
                           "HREF=\"/line%0Abreak.mp3\""}) {
    EXPECT_NE(page.find(href), std::string::npos) << href;
  }
}

// The option asks for a playlist but the run is given no file to write it to. It must fail as a
// whole: one message, no page left behind, nothing opened and the state no longer busy.
TEST(PlaylistTest, NoPlaylistFileFailsTheRun) {
  Bench b;
  b.options.advanced.playlist = true;
  b.dir.write("a.mp3", "1");
  const GenerationResult result = b.run(nullptr);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(b.messages.reasons.size(), 1u);
  EXPECT_FALSE(b.exists("index.html"));
  EXPECT_TRUE(b.shell.files.empty());
  EXPECT_FALSE(b.state.busy);
}

// The playlist failing at any step leaves both old files byte for byte.
struct PlaylistFault {
  const char* name;
  // Sets one step of the memory file to fail; each case arms a different one.
  std::function<void(testing::MemoryPageFile&)> arm;
};

void PrintTo(const PlaylistFault& c, std::ostream* os) { *os << c.name; }

class PlaylistFaultTest : public ::testing::TestWithParam<PlaylistFault> {};

// The page goes to the real directory and the playlist to memory, where a step can be made to
// fail. The page must wait for the playlist, since a page put in place first would already have
// replaced "old page".
TEST_P(PlaylistFaultTest, AbandonsBoth) {
  Bench b;
  b.options.advanced.playlist = true;
  b.dir.write("a.mp3", "1");
  b.dir.write("index.html", "old page");
  testing::MemoryPageFile list;
  // `committed` starts out with the old contents and must still hold them after the run.
  list.committed = "old list";
  GetParam().arm(list);
  const GenerationResult result = b.run(&list);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(b.at("index.html"), "old page");
  EXPECT_EQ(list.committed, "old list");
  // A lower bound, because it doesn't matter whether the run abandons the file more than once.
  EXPECT_GE(list.abandons, 1);
  EXPECT_EQ(b.messages.reasons.size(), 1u);
  EXPECT_TRUE(b.shell.files.empty());
  // The two entries are a.mp3 and index.html. A temporary left by the page file would make three.
  // The empty braces stand for a default iterator, which is the end.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(b.dir.path()), {}), 2);  // no temporary left
}

// clang-format off
const PlaylistFault kPlaylistFaults[] = {
    {"Open", [](testing::MemoryPageFile& f) { f.failOpen = true; }},
    {"Write", [](testing::MemoryPageFile& f) { f.failWriteAfter = 0; }},
    {"Commit", [](testing::MemoryPageFile& f) { f.failCommit = true; }},
};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, PlaylistFaultTest, ::testing::ValuesIn(kPlaylistFaults),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(PlaylistTest, APageThatFailsLeavesTheOldPlaylist) {
  // The reverse of the faults above: here the page fails and the playlist is the file that must
  // not change. This run isn't recursive, so the refusal is set on `page` and not on the batch.
  Bench b;
  b.options.advanced.playlist = true;
  b.dir.write("a.mp3", "1");
  b.dir.write("index.m3u", "old list");
  b.page.refused.insert(b.dir.path());
  EXPECT_FALSE(b.run().written);
  EXPECT_EQ(b.at("index.m3u"), "old list");
}

// What stands in a subdirectory where its page goes, and what the run makes of it.
// The first and last lines every modern page of 1.0.0 had, one-directory runs' included.
const std::string kEarlierModern =
    "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'self'\">\r\n"
    "</head>\r\n<body>\r\n</body>\r\n</html>\r\n";

struct OwnerCase {
  const char* name;
  // The cases vary these bytes to find what counts as ours. The recognition line must come last
  // and end in CR LF: text after it, a bare LF or an empty file makes the page foreign. A
  // kEarlierModern page needs both its opening and its ending.
  std::map<std::string, std::string> present;  // files of "sub" before the run
  // A foreign index.m3u matters just when the run would write one. Without this option the same
  // file doesn't stop the subdirectory's page.
  bool playlist;
  bool force;
  // Covers the whole subtree: when set, "sub/deeper" gets no page either, and the run has no
  // subpages.
  bool leftAlone;
  std::string report;  // after "left alone: DIR/"
  // Separate from leftAlone: a hand-written page is left alone and still linked, because there is
  // a page to go to. Left alone for its playlist with no page there, the subdirectory gets no row.
  bool linked;
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class OwnerTest : public ::testing::TestWithParam<OwnerCase> {};

// Sets up "sub" with the case's files above a deeper directory holding one song, then checks the
// starting page's row, the reports and the subtree. Leaving a page alone isn't a failure, so
// subdirectoryFailed stays false in each case.
TEST_P(OwnerTest, ForeignPagesAreLeftAloneWithTheirSubtree) {
  const OwnerCase& c = GetParam();
  Bench b;
  b.options.advanced.recursive = true;
  b.options.advanced.playlist = c.playlist;
  b.options.advanced.force = c.force;
  b.dir.mkdir("sub/deeper");
  b.dir.write("sub/deeper/song.mp3", "1");
  for (const auto& [name, bytes] : c.present) b.dir.write("sub/" + name, bytes);

  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_FALSE(result.subdirectoryFailed);
  const bool linked = b.at("index.html").find(dirRow("/sub/index.html", "sub")) != std::string::npos;
  EXPECT_EQ(linked, c.linked);
  if (c.leftAlone) {
    // One line for the whole subtree, naming the file that was found foreign; nothing is said of
    // the directories below it.
    EXPECT_EQ(result.reports, std::vector<std::string>{
                                  "left alone: " + b.dir.path() + "/sub/" + c.report +
                                  " (not written by mp3tohtml, or by a run without --recursive; --force replaces it)"});
    for (const auto& [name, bytes] : c.present) EXPECT_EQ(b.at("sub/" + name), bytes) << name;
    EXPECT_FALSE(b.exists("sub/deeper/index.html"));
    EXPECT_EQ(result.subpages.size(), 0u);
  } else {
    EXPECT_EQ(result.reports, std::vector<std::string>{});
    const std::string page = b.at("sub/index.html");
    // The opening and the last line show a recursive run's page. In the forced and earlier-modern
    // cases that proves the old bytes were replaced, as those began differently.
    EXPECT_TRUE(page.starts_with(kStart) && page.ends_with(kMark)) << page;
    EXPECT_TRUE(b.exists("sub/deeper/index.html"));
    ASSERT_EQ(result.subpages.size(), 2u);
    // The result gives a directory's page before the pages below it.
    EXPECT_EQ(result.subpages[0].path, b.dir.path() + "/sub/index.html");
    EXPECT_EQ(result.subpages[1].path, b.dir.path() + "/sub/deeper/index.html");
    EXPECT_EQ(result.subpages[1].rows, 1u);
  }
}

// clang-format off
const OwnerCase kOwners[] = {
    {"NothingThere", {}, false, false, false, "", true},
    {"HandWrittenPage", {{"index.html", kHandWritten}}, false, false, true, "index.html", true},
    {"HandWrittenPageForced", {{"index.html", kHandWritten}}, false, true, false, "", true},
    {"OurPage", {{"index.html", kOurs}}, false, false, false, "", true},
    {"OurLineNotAtTheEnd", {{"index.html", kOurs + "more\r\n"}}, false, false, true, "index.html", true},
    {"OurLineWithoutCrLf", {{"index.html", "<!-- mp3tohtml -->\n"}}, false, false, true, "index.html", true},
    {"EmptyFile", {{"index.html", ""}}, false, false, true, "index.html", true},
    {"HandWrittenPlaylistOnly", {{"index.m3u", "#EXTM3U\nsong.mp3\n"}}, true, false, true, "index.m3u", false},
    {"HandWrittenPlaylistBesideOurPage",
     {{"index.html", kOurs}, {"index.m3u", "#EXTM3U\n"}},
     true,
     false,
     true,
     "index.m3u",
     true},
    {"HandWrittenPlaylistWithoutPlaylists", {{"index.m3u", "#EXTM3U\n"}}, false, false, false, "", true},
    {"OurPageAndPlaylist",
     {{"index.html", kOurs}, {"index.m3u", "#EXTM3U\n# <!-- mp3tohtml -->\n"}},
     true,
     false,
     false,
     "",
     true},
    // A modern page of 1.0.0 ended with the recognition line only in a recursive run.
    {"EarlierModernPage", {{"index.html", kEarlierModern}}, false, false, false, "", true},
    {"EarlierModernOpeningOnly", {{"index.html", kEarlierModern + "<p>mine</p>\r\n"}}, false, false, true, "index.html", true},
    {"EarlierModernEndingOnly", {{"index.html", "<!DOCTYPE html>\r\n<html>\r\n</html>\r\n"}}, false, false, true, "index.html", true},
    // A run writes no index.m3u8 any more, so one there is nobody's business but its owner's.
    {"HandWrittenFileOfTheEarlierName", {{"index.m3u8", "#EXTM3U\nsong.mp3\n"}}, true, false, false, "", true},
};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Owners, OwnerTest, ::testing::ValuesIn(kOwners),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A directory where a subdirectory's page or playlist goes: no page of ours can be there, so its
// page fails as the starting page would, nothing below it is written and nothing links it.
struct BlockedCase {
  const char* name;
  std::string outputName;
  // Either the page's name or the playlist's. The playlist cases show that one blocked file is
  // enough to fail the subdirectory.
  std::string blocking;  // the directory made in "sub"
  bool playlist;
  bool force;
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class BlockedPageTest : public ::testing::TestWithParam<BlockedCase> {};

// Unlike a foreign page, which is reported as left alone, a directory in the way counts as a
// failure, and force changes nothing about it. "other" beside it must still be written and linked.
TEST_P(BlockedPageTest, FailsThatSubdirectory) {
  const BlockedCase& c = GetParam();
  Bench b;
  b.options.advanced.recursive = true;
  b.options.advanced.playlist = c.playlist;
  b.options.advanced.force = c.force;
  b.state.outputName = c.outputName;
  b.dir.mkdir("sub/deeper");
  b.dir.mkdir("sub/" + c.blocking);
  b.dir.mkdir("other");
  // When the playlist is what is blocked, a page of ours is put in place, so the directory is the
  // sole obstacle. The starting page must leave out the row even though "sub" then does hold a
  // page.
  if (c.blocking != c.outputName) b.dir.write("sub/" + c.outputName, kOurs);

  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_TRUE(result.subdirectoryFailed);
  EXPECT_EQ(result.reports, std::vector<std::string>{b.dir.path() + "/sub/" + c.blocking + ": Is a directory"});
  const std::string top = b.at(c.outputName);
  // No other name or markup on this page contains "sub", so a plain search is enough to show that
  // the row is missing.
  EXPECT_EQ(top.find("sub"), std::string::npos) << top;
  EXPECT_NE(top.find(dirRow("/other/" + c.outputName, "other")), std::string::npos) << top;
  // Still a directory after the run, in the forced cases too: force replaces foreign files, not
  // directories.
  EXPECT_TRUE(std::filesystem::is_directory(b.dir.file("sub/" + c.blocking)));
  EXPECT_FALSE(b.exists("sub/deeper/" + c.outputName));
  ASSERT_EQ(result.subpages.size(), 1u);
  EXPECT_EQ(result.subpages[0].path, b.dir.path() + "/other/" + c.outputName);
}

// clang-format off
const BlockedCase kBlocked[] = {
    {"ThePage", "index.html", "index.html", false, false},
    {"ThePageForced", "index.html", "index.html", false, true},
    {"TheNamedPage", "list.htm", "list.htm", true, false},
    {"ThePlaylist", "index.html", "index.m3u", true, false},
    {"ThePlaylistForced", "index.html", "index.m3u", true, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Blocked, BlockedPageTest, ::testing::ValuesIn(kBlocked),
                         [](const auto& info) { return std::string(info.param.name); });

// A link is judged as a file that isn't ours, so the subdirectory is left alone with a report. A
// real directory under the same name would have made it fail.
TEST(PageTreeTest, ASymlinkToADirectoryAtThePagesNameIsForeign) {
  Bench b;
  b.options.advanced.recursive = true;
  b.dir.mkdir("sub/elsewhere");
  // The target is resolved from the link's own directory, so it is "sub/elsewhere".
  std::filesystem::create_directory_symlink("elsewhere", b.dir.file("sub/index.html"));
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written);
  EXPECT_FALSE(result.subdirectoryFailed);
  EXPECT_EQ(result.reports,
            std::vector<std::string>{
                "left alone: " + b.dir.path() +
                "/sub/index.html (not written by mp3tohtml, or by a run without --recursive; --force replaces it)"});
  // Looks at the link itself and not at its target, so it fails if the link was replaced by a page
  // or by a directory.
  EXPECT_TRUE(std::filesystem::is_symlink(b.dir.file("sub/index.html")));
}

// A hand-written page in the starting directory is replaced without force and without a report;
// the same bytes in a subdirectory would be left alone.
TEST(PageTreeTest, TheStartingDirectoryIsNeverJudged) {
  Bench b;
  b.options.advanced.recursive = true;
  b.dir.write("index.html", kHandWritten);
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written);
  // The opening alone tells the pages apart: kHandWritten begins with a lowercase tag.
  EXPECT_EQ(b.at("index.html").substr(0, kTop.size()), kTop);
  EXPECT_TRUE(result.reports.empty());
}

TEST(PageTreeTest, PagesGoDownThirtyTwoLevelsAndNoFurther) {
  Bench b;
  b.options.advanced.recursive = true;
  std::string chain;
  // Gives "d/d/.../d" with 34 parts, two more than get pages. The std::string is needed because
  // two character pointers can't be added.
  for (int level = 1; level <= 34; ++level) chain += (level == 1 ? "" : "/") + std::string("d");
  b.dir.mkdir(chain);
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written);
  // The starting page isn't among the subpages, so 32 levels make 32 entries.
  EXPECT_EQ(result.subpages.size(), 32u);
  std::string relative;
  for (int level = 1; level <= 34; ++level) {
    relative += "d/";
    EXPECT_EQ(b.exists(relative + "index.html"), level <= 32) << level;
  }
  // Each level is the two characters "d/", so the first 64 are the directory at level 32. It has a
  // subdirectory but no row for it, since the page at level 33 doesn't exist.
  const std::string at32(relative.substr(0, 32 * 2));
  EXPECT_EQ(b.at(at32 + "index.html"), kTop + kKey + kEnd + kMark);
  std::string address = "/";
  for (int level = 1; level <= 32; ++level) address += "d/";
  // The first 62 characters are level 31, the deepest page with a directory row. Its address is a
  // slash and then "d/" 32 times.
  EXPECT_EQ(b.at(at32.substr(0, 31 * 2) + "index.html"),
            kTop + kKey + dirRow(address + "index.html", "d") + kEnd + kMark);
}

// Two failures at different steps. "b" can't be listed, so nothing is opened for it; "c" can be
// listed but its page can't be opened, and "c/inner" is still written.
TEST(PageTreeTest, FailingSubdirectoriesAreReportedAndTheOthersWritten) {
  Bench b;
  b.options.advanced.recursive = true;
  for (const char* d : {"a", "a/inner", "b", "c", "c/inner"}) b.dir.mkdir(d);
  // Refused through the file system for the listing and, on the next line, through the batch for
  // the page, each by its full path.
  b.files.refused.insert(b.dir.file("b"));
  b.batch.refused.insert(b.dir.file("c"));
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written);
  EXPECT_TRUE(result.subdirectoryFailed);
  EXPECT_EQ(result.reports, (std::vector<std::string>{b.dir.file("b") + ": Permission denied",
                                                      b.dir.file("c") + ": Read-only file system"}));
  for (const char* page : {"a/index.html", "a/inner/index.html", "c/inner/index.html"})
    EXPECT_TRUE(b.exists(page)) << page;
  EXPECT_FALSE(b.exists("b/index.html"));
  // Neither a directory that could not be listed nor one whose page could not be written gets
  // a row: no page links a page that is not there.
  EXPECT_EQ(b.at("index.html"), kTop + kKey + dirRow("/a/index.html", "a") + kEnd + kMark);
  EXPECT_TRUE(b.messages.reasons.empty());
  EXPECT_EQ(b.shell.files, std::vector<std::string>{b.dir.file("index.html")});
  std::vector<std::string> opened = b.batch.opened;
  // Sorted because the order in which pages are opened isn't part of the promise. "b" is missing
  // from the list, while "c" is there since its refused attempt counts.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{b.dir.path(), b.dir.file("a"), b.dir.file("a/inner"), b.dir.file("c"),
                                              b.dir.file("c/inner")}));
}

// The starting directory and "sub" hold different numbers and kinds of files, so that values taken
// from the subpage would show: two rows instead of one, or another directory in the state.
TEST(PageTreeTest, SubpagesKeepTheWindowsStateAndOptionsAsTheStartingPageLeftThem) {
  Bench b;
  b.options.advanced.recursive = true;
  b.options.markedExtensions.entries = {{"mp3", true}, {"htm", true}};
  b.dir.write("one.htm", "1");
  b.dir.mkdir("sub");
  b.dir.write("sub/a.mp3", "1");
  b.dir.write("sub/b.mp3", "1");
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written);
  EXPECT_EQ(result.rows, 1u);
  EXPECT_EQ(b.state.indexCount, 1u);
  EXPECT_EQ(b.state.directory, b.dir.path());
  EXPECT_EQ(b.state.currentExtension, 1);
  // One row was selected on the way, the starting page's. The two rows of "sub" must add none.
  EXPECT_EQ(b.progress.selected, std::vector<std::size_t>{0});
  ASSERT_EQ(result.subpages.size(), 1u);
  EXPECT_EQ(result.subpages[0].rows, 2u);
}

// One name takes three forms: "R%26B+live" in the address, "R&amp;B live" in the text and the
// plain name on disk. The page's own name is encoded in the address as well.
TEST(PageTreeTest, DirectoryNamesAreEscapedInTextAndAddress) {
  Bench b;
  b.options.advanced.recursive = true;
  b.state.outputName = "list page.htm";
  b.dir.mkdir("R&B live");
  const GenerationResult result = b.run();
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_EQ(b.at("list page.htm"), kTop + kKey + dirRow("/R%26B+live/list+page.htm", "R&amp;B live") + kEnd + kMark);
  EXPECT_TRUE(b.exists("R&B live/list page.htm"));
}

}  // namespace
}  // namespace mp3tohtml
