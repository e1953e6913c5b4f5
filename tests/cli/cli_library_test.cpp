// The library block of the modern pages of a tree: what each page holds of the folders below it,
// from real files, tags written by id3v2 and runs of the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::kFixedEpoch;
using testing::readFile;
using testing::runCli;
using testing::TempDir;

// libraryOf looks for this tag byte for byte, so a page that writes the attributes in another
// order or spacing counts as having no block.
const std::string kOpen = R"(<script type="application/json" id="library">)";

// The block's JSON; empty when the page has none.
std::string libraryOf(const std::string& page) {
  const std::size_t start = page.find(kOpen);
  if (start == std::string::npos) return "";
  const std::size_t from = start + kOpen.size();
  // The block ends at the first closing tag after it, so a song tag holding an unescaped one would
  // cut the JSON short and fail the comparison. Without a closing tag the rest of the page is
  // returned.
  return page.substr(from, page.find("</script>", from) - from);
}

// Takes whatever stands between the quotes, not just hex digits, and gives an empty string when
// there is no id. The raw string needs its own delimiter because the pattern itself contains a
// parenthesis followed by a quote.
std::string treeIdOf(const std::string& block) {
  std::smatch id;
  if (!std::regex_search(block, id, std::regex(R"re("tree":"([^"]*)")re"))) return "";
  return id[1];
}

// The block with its tree id as ID, which a case cannot know beforehand.
std::string withoutId(const std::string& block) {
  // Only an id of exactly 16 lower-case hex digits is replaced. One of another form stays in the
  // text and fails the comparison.
  return std::regex_replace(block, std::regex(R"re("tree":"[0-9a-f]{16}")re"), R"("tree":"ID")");
}

// A small tree of every kind of entry a library leaves out or takes: a left-alone folder with its
// subtree, hidden and partial files, a file that is no MP3, one whose length is unknown, hostile
// tags and a name that is not UTF-8.
class LibraryTree {
 public:
  // The encoded source song lies beside top, not in it, so no run lists it.
  LibraryTree() {
    const std::string song = testing::encodeSilence(dir, "song.mp3", {"-b", "128"});
    for (const char* d :
         {"top", "top/Rock & Roll", "top/Rock & Roll/80s", "top/caf\xE9", "top/hand", "top/hand/deep", "top/empty"})
      dir.mkdir(d);
    // The copies start without the tags written below. Those left untagged show their file name as
    // title in the expected blocks, such as t.mp3.
    for (const char* file :
         {"top/own.mp3", "top/Rock & Roll/riff.mp3", "top/Rock & Roll/.hidden.mp3", "top/Rock & Roll/_part.mp3",
          "top/Rock & Roll/80s/synth.mp3", "top/caf\xE9/t.mp3", "top/hand/h.mp3", "top/hand/deep/x.mp3"})
      std::filesystem::copy_file(song, dir.file(file));
    testing::writeId3Tags(dir.file("top/own.mp3"), {"-2", "-t", "Own"});
    testing::writeId3Tags(dir.file("top/Rock & Roll/riff.mp3"), {"-2", "-t", "Riff\tOne\x01", "-a", "Art </script><!--",
                                                                 "-A", "Al\"b\\um", "-y", "1999", "-g", "Rock"});
    dir.write("top/Rock & Roll/notes.txt", "words");
    dir.write("top/Rock & Roll/80s/broken.mp3", "not a stream");
    // A page not written by the program makes the run leave this folder alone, so neither hand nor
    // hand/deep appears in the expected blocks.
    dir.write("top/hand/index.html", "<p>mine</p>\n");
    top = dir.file("top");
  }

  // The options are taken by value so that the directory can be added as the last argument.
  ChildResult run(std::vector<std::string> options) const {
    options.push_back(top);
    return runCli(options, ChildSetup{{kFixedEpoch}, {}, false, {}});
  }
  std::string blockAt(const std::string& relative) const { return libraryOf(readFile(top + relative)); }

  TempDir dir;
  std::string top;
};

// The page path starts with a slash because blockAt appends it directly to top. The block is
// written with ID in place of the tree id, as withoutId leaves it.
struct BlockCase {
  const char* name;
  std::vector<std::string> options;
  const char* page;  // below the top
  const char* block;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
// struct.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

// The plain TEST cases further down share this name but not this fixture. The parameterised ones
// run as Trees/CliLibraryTest, so the two do not clash.
class CliLibraryTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(CliLibraryTest, APageHoldsTheTracksOfEveryFolderBelowThatTheRunPages) {
  // Each case builds its own tree, since a run writes pages into it.
  const LibraryTree tree;
  std::vector<std::string> options{"--style", "modern", "--skip-partial"};
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  const ChildResult result = tree.run(options);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(withoutId(tree.blockAt(GetParam().page)), GetParam().block);
}

// A dirs row holds the index of its parent row, a link and a name, with -1 for the page's own
// folder; a track row starts with the index of its folder. In Top, synth.mp3 has 3, the 80s row,
// whose parent 2 is Rock & Roll. The page's own tracks, such as own.mp3, are not in its block, and
// an empty folder still gets a row. The bad byte stays %E9 in the link but becomes U+FFFD in the
// name, spelled in an ordinary literal because raw strings take no escapes. Row order counts, as
// whole strings are compared.
INSTANTIATE_TEST_SUITE_P(
    Trees, CliLibraryTest,
    ::testing::Values(
        BlockCase{"Top",
                  {"--recursive"},
                  "/index.html",
                  R"({"v":1,"tree":"ID","top":"index.html","page":"index.html",)"
                  R"("dirs":[[-1,"caf%E9/","caf)"
                  "\xEF\xBF\xBD"
                  R"("],[-1,"empty/","empty"],[-1,"Rock%20%26%20Roll/","Rock & Roll"],[2,"80s/","80s"]],)"
                  R"("tracks":[[0,"t.mp3","t.mp3","","","","",1],)"
                  R"([2,"riff.mp3","Riff One","Art \u003c/script>\u003c!--","Al\"b\\um","1999","Rock",1],)"
                  R"([3,"broken.mp3","broken.mp3","","","","",null],[3,"synth.mp3","synth.mp3","","","","",1]]})"},
        BlockCase{"Middle",
                  {"--recursive"},
                  "/Rock & Roll/index.html",
                  R"({"v":1,"tree":"ID","top":"../index.html","page":"index.html","dirs":[[-1,"80s/","80s"]],)"
                  R"("tracks":[[0,"broken.mp3","broken.mp3","","","","",null],)"
                  R"([0,"synth.mp3","synth.mp3","","","","",1]]})"},
        BlockCase{"Leaf",
                  {"--recursive"},
                  "/Rock & Roll/80s/index.html",
                  R"({"v":1,"tree":"ID","top":"../../index.html","page":"index.html","dirs":[],"tracks":[]})"},
        BlockCase{"LinkPrefix",
                  {"--recursive", "--link-prefix", "/mu sic/"},
                  "/Rock & Roll/index.html",
                  R"({"v":1,"tree":"ID","top":"/mu%20sic/index.html","page":"index.html","absolute":true,)"
                  R"("dirs":[[-1,"/mu%20sic/Rock%20%26%20Roll/80s/","80s"]],)"
                  R"("tracks":[[0,"/mu%20sic/Rock%20%26%20Roll/80s/broken.mp3","broken.mp3","","","","",null],)"
                  R"([0,"/mu%20sic/Rock%20%26%20Roll/80s/synth.mp3","synth.mp3","","","","",1]]})"},
        BlockCase{"OneDirectory",
                  {},
                  "/index.html",
                  R"({"v":1,"tree":"ID","top":"index.html","page":"index.html","dirs":[],"tracks":[]})"},
        BlockCase{"OwnPageName",
                  {"--recursive", "--output", "a b.html"},
                  "/Rock & Roll/a b.html",
                  R"({"v":1,"tree":"ID","top":"../a%20b.html","page":"a%20b.html","dirs":[[-1,"80s/","80s"]],)"
                  R"("tracks":[[0,"broken.mp3","broken.mp3","","","","",null],)"
                  R"([0,"synth.mp3","synth.mp3","","","","",1]]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliLibraryTest, PagesWithoutTheScriptAndClassicPagesHaveNoBlock) {
  const LibraryTree tree;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--recursive", "--style", "modern", "--no-javascript"},
        std::vector<std::string>{"--recursive"}}) {
    const ChildResult result = tree.run(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Searches for the type alone rather than kOpen, so a block with a differently written tag is
    // caught too.
    EXPECT_EQ(readFile(tree.top + "/index.html").find("application/json"), std::string::npos) << options.back();
  }
}

// A page offers to search and play below it only where the library holds a track there, and the
// whole library only below the top.
TEST(CliLibraryTest, APageOffersOnlyTheScopesThatFindMoreThanItsOwnRows) {
  const LibraryTree tree;
  struct Offer {
    const char* page;
    bool below;
    bool all;
  };
  // One run serves all four pages, as the checks only read them.
  const ChildResult result = tree.run({"--recursive", "--style", "modern"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The top page has no "all" because "below" already covers the whole library there. The 80s
  // folder has tracks of its own but none beneath it, so like the empty folder it offers only
  // "all".
  for (const Offer& offer :
       {Offer{"/index.html", true, false}, Offer{"/Rock & Roll/index.html", true, true},
        Offer{"/Rock & Roll/80s/index.html", false, true}, Offer{"/empty/index.html", false, true}}) {
    const std::string page = readFile(tree.top + offer.page);
    const auto has = [&](const char* markup) { return page.find(markup) != std::string::npos; };
    EXPECT_EQ(has(R"(id="play-below")"), offer.below) << offer.page;
    EXPECT_EQ(has(R"(id="shuffle-below")"), offer.below) << offer.page;
    EXPECT_EQ(has(R"(<option value="below">)"), offer.below) << offer.page;
    EXPECT_EQ(has(R"(<option value="all">)"), offer.all) << offer.page;
    // The scope selector is present exactly when at least one of the two wider choices is.
    EXPECT_EQ(has(R"(id="scope")"), offer.below || offer.all) << offer.page;
  }
}

// The id is the top directory's however its path is spelled, from run to run, on every page of
// the tree; another tree has another.
TEST(CliLibraryTest, TheTreeIdIsStableAndOwnToTheTree) {
  const LibraryTree tree;
  const LibraryTree other;
  std::vector<std::string> ids;
  // The order fixes the indexes checked at the end: 0 is the plain path, 1 has a trailing slash, 2
  // goes through the parent directory and 3 is the other tree.
  for (const std::string& top : {tree.top, tree.top + "/", tree.top + "/../top", other.top}) {
    // Calls runCli directly because LibraryTree::run would always pass the plain spelling of top.
    const ChildResult result =
        runCli({"--style", "modern", "--recursive", top}, ChildSetup{{kFixedEpoch}, {}, false, {}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ids.push_back(treeIdOf(libraryOf(readFile(top + "/index.html"))));
    // Compares a page two levels down with the top page of the same run; blockAt reads from the
    // first tree, so this would not fit the other one.
    if (top == tree.top) {
      EXPECT_EQ(treeIdOf(tree.blockAt("/Rock & Roll/80s/index.html")), ids.back());
    }
  }
  // Must come before the equality checks: treeIdOf gives an empty string when there is no id, and
  // missing ids would otherwise compare as equal.
  EXPECT_TRUE(std::regex_match(ids[0], std::regex("[0-9a-f]{16}"))) << ids[0];
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_EQ(ids[2], ids[0]);
  EXPECT_NE(ids[3], ids[0]);
}

}  // namespace
}  // namespace mp3tohtml
