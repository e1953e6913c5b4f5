// The modern page through the run: its rows whole, what its texts become, its own script and
// style named by their hashes, and what the classic options leave alone.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "generator/layout/breadcrumb.h"
#include "generator/layout/modern_row.h"
#include "generator/run/generate_index_page.h"
#include "options/version_text.h"
#include "support/generator_fakes.h"
#include "support/page_fixture.h"
#include "support/path_file_system.h"
#include "text/base64.h"
#include "text/sha256.h"

namespace mp3tohtml {
namespace {

using testing::kHeader128;

// Facts by name, in the order given, the stream's only when asked for; nothing else is there.
class FactsFileSystem final : public testing::PathFileSystem {
 public:
  explicit FactsFileSystem(std::vector<std::pair<std::string, FileFacts>> entries) : entries_(std::move(entries)) {}
  ListResult listFiles(std::string_view) override {
    ListResult listed;
    for (const auto& [name, facts] : entries_) listed.names.add(name);
    return listed;
  }
  FileFacts readFacts(std::string_view, std::string_view name, FactsWanted wanted) override {
    for (const auto& [entry, facts] : entries_) {
      if (entry != name) continue;
      // Works on a copy: dropping the stream from the stored facts would lose it for the next run
      // over the same object, and some tests write two pages from one.
      FileFacts read = facts;
      if (!wanted.audio) read.audio.reset();
      return read;
    }
    return {};
  }
  // Neither a length nor bytes can be had this way, so what a page shows of a file has to come
  // from readFacts alone.
  std::optional<std::uint64_t> fileLength(std::string_view) override { return std::nullopt; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, FileFacts>> entries_;
};

constexpr std::int64_t kModified = 1798000000;  // 2026-12-23T04:26Z

// A file that could be opened but has neither a stream nor any first or last bytes: its row shows
// a size and a time, and the cells for tag and bitrate stay empty.
FileFacts plainFile(std::uint64_t length) {
  FileFacts facts;
  facts.length = length;
  facts.modified = kModified;
  facts.opened = true;
  return facts;
}

FileFacts streamFile(std::uint64_t length, AudioFacts audio) {
  FileFacts facts = plainFile(length);
  facts.audio = std::move(audio);
  return facts;
}

// A file TagLib could not read: what the classic readings find in its first and last bytes.
FileFacts unreadFile(std::uint64_t length, const std::string& tail) {
  FileFacts facts = plainFile(length);
  facts.head = kHeader128;
  facts.headCount = 4;
  // The tail must not be longer than the array in the facts, because std::copy does not make room.
  // The callers pass ID3v1 tags.
  std::copy(tail.begin(), tail.end(), facts.tail.begin());
  facts.tailCount = tail.size();
  return facts;
}

// The numbers are the same for each stream: 192 kbit/s, and 245 seconds, which a row shows as 4:05
// because 245 is 4 * 60 + 5.
AudioFacts stream(std::string artist, std::string title, std::string album, std::string year, std::string genre) {
  AudioFacts audio;
  audio.bitrateKbps = 192;
  audio.sampleRateHz = 44100;
  audio.durationSeconds = 245;
  audio.artist = std::move(artist);
  audio.title = std::move(title);
  audio.album = std::move(album);
  audio.year = std::move(year);
  audio.genre = std::move(genre);
  return audio;
}

// Everything but the style keeps its default, so a test sets only the option it is about.
PageOptions modernOptions() {
  PageOptions options;
  options.advanced.style = PageStyle::modern;
  return options;
}

struct Written {
  std::string page;
  std::vector<std::string> fileRows;  // the rows of the files' body, without line ends
};

// Lists the files, fills a fresh state, writes the page in memory and cuts the file rows out of
// it, so two calls share nothing but the file system. The directory is only a name here, since
// FactsFileSystem ignores it.
Written writeModern(FileSystem& files, const PageOptions& options, const PageTexts& texts = {},
                    std::string_view directory = "/srv/music") {
  const ListResult listed = listFilesIn(files, directory);
  AppState state;
  state.directory = directory;
  state.listing.entries = listed.names;
  state.texts = texts;
  const std::optional<std::string> page = testing::pageInMemory(state, options, files);
  // Throws because GoogleTest's fatal assertions can only be used in functions that return void.
  if (!page) throw std::runtime_error("no page written");
  Written written{*page, {}};
  const std::size_t body = page->find("<tbody id=\"rows\">\r\n");
  // The marker is 19 characters long: 17 for the tag and 2 for the line end. The position is then
  // at the first row.
  std::size_t pos = body + 19;
  // Stops at the first line that is not a row, so this relies on each row starting its own line
  // and holding no line end inside.
  while (page->compare(pos, 4, "<tr>") == 0) {
    const std::size_t end = page->find("\r\n", pos);
    written.fileRows.push_back(page->substr(pos, end - pos));
    pos = end + 2;
  }
  return written;
}

constexpr std::string_view kTime =
    R"(<td class="c-modified"><time datetime="2026-12-23T04:26Z">2026-12-23 04:26 UTC</time></td>)";
// The first cell of a row that can be played. Other rows have the same cell without the button,
// and so do all rows when the page has no script.
constexpr std::string_view kPlay = R"(<td class="c-play"><button type="button" aria-label="Play"></button></td>)";

TEST(ModernPageTest, RowsAreWholeWithTagsEscapedAsText) {
  // The bytes 93, 94 and 80 are curly quotes and the euro sign only in Windows-1252; in Latin-1
  // they would be controls. They show which of the two the page uses for old tags.
  const std::string cp1252 = testing::id3v1Bytes({"Caf\xE9", "\xDCn\xEF", "Late \x93Live\x94 \x80", "1999", ""});
  FactsFileSystem files({
      {"Don't Stop.mp3",
       streamFile(4200000, stream(R"(<b>"Tom" & Jerry</b>)", "Don't Stop", "Caf\u00e9\x01", "2001", "Rock\u202e"))},
      {"old tag.MP3", unreadFile(1000, cp1252)},
      {"notes.txt", plainFile(1)},
      {"track.mp3.txt", plainFile(999)},
      {"xmp3", plainFile(2)},
  });
  const Written written = writeModern(files, modernOptions());
  ASSERT_EQ(written.fileRows.size(), 5u);
  // The tag's quotes become entities, while the apostrophe in the name stays in the text and is
  // %27 in the address. The album loses its control character, and the genre shows U+FFFD for the
  // reordering one. Sizes count in thousands: 4,200,000 bytes are 4.2 MB.
  EXPECT_EQ(
      written.fileRows[0],
      std::string("<tr>") + std::string(kPlay) +
          R"(<td class="c-n">1</td><th scope="row" class="c-name"><a href="Don%27t%20Stop.mp3">Don't Stop.mp3</a></th>)"
          R"(<td class="c-artist">&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;</td><td class="c-title">Don't Stop</td>)"
          R"(<td class="c-album">Café</td><td class="c-year">2001</td><td class="c-genre">Rock�</td>)"
          R"(<td class="c-length">4:05</td><td class="c-bitrate">192 kbit/s</td>)"
          R"(<td class="c-size" title="4,200,000 bytes">4.2 MB</td>)" +
          std::string(kTime) + "</tr>");
  // Rows come out by name and not in the order given above: notes.txt was the third entry and is
  // row 2. A size of one is written in the singular.
  EXPECT_EQ(
      written.fileRows[1],
      R"(<tr><td class="c-play"></td><td class="c-n">2</td><th scope="row" class="c-name"><a href="notes.txt">notes.txt</a></th>)"
      R"(<td class="c-artist"></td><td class="c-title"></td><td class="c-album"></td><td class="c-year"></td>)"
      R"(<td class="c-genre"></td><td class="c-length"></td><td class="c-bitrate"></td>)"
      R"(<td class="c-size" title="1 byte">1 byte</td>)" +
          std::string(kTime) + "</tr>");
  // TagLib could not read it: the tag at the end, as Windows-1252, and the first bytes' bitrate.
  EXPECT_EQ(written.fileRows[2],
            std::string("<tr>") + std::string(kPlay) +
                R"(<td class="c-n">3</td><th scope="row" class="c-name"><a href="old%20tag.MP3">old tag.MP3</a></th>)"
                R"(<td class="c-artist">Ünï</td><td class="c-title">Café</td><td class="c-album">Late “Live” €</td>)"
                R"(<td class="c-year">1999</td><td class="c-genre"></td><td class="c-length"></td>)"
                R"(<td class="c-bitrate">128 kbit/s</td><td class="c-size" title="1,000 bytes">1.0 kB</td>)" +
                std::string(kTime) + "</tr>");
  // Only a name that ends in .mp3 gets a player: one of these has .mp3 in the middle, the other
  // lacks the dot.
  for (std::size_t row = 3; row < 5; ++row) {
    EXPECT_EQ(written.fileRows[row].rfind(R"(<tr><td class="c-play"></td>)", 0), 0u)
        << "no player for " << written.fileRows[row];
  }
}

// A tag TagLib read from a file whose stream it could not: the tag's texts, the first bytes' bitrate.
TEST(ModernPageTest, ATagWithoutAStreamKeepsItsTextsBesideTheClassicBitrate) {
  // The old tag at the end has a title of its own, Old Title, which must not show once TagLib has
  // delivered texts.
  FileFacts file = unreadFile(1000, testing::id3v1Bytes({"Old Title", "Donovan", "", "1966", ""}));
  AudioFacts tagOnly = stream("Donovan", "Sunshine Superman", "", "1966", "Folk");
  // A bitrate of 0 and no duration stand for a stream that could not be read. The bitrate then
  // comes from the first bytes, 128 kbit/s, while the length cell stays empty because nothing else
  // supplies it.
  tagOnly.bitrateKbps = 0;
  tagOnly.sampleRateHz = 0;
  tagOnly.durationSeconds.reset();
  file.audio = tagOnly;
  FactsFileSystem files({{"song.mp3", file}});
  const Written written = writeModern(files, modernOptions());
  ASSERT_EQ(written.fileRows.size(), 1u);
  EXPECT_EQ(
      written.fileRows[0],
      std::string("<tr>") + std::string(kPlay) +
          R"(<td class="c-n">1</td><th scope="row" class="c-name"><a href="song.mp3">song.mp3</a></th>)"
          R"(<td class="c-artist">Donovan</td><td class="c-title">Sunshine Superman</td><td class="c-album"></td>)"
          R"(<td class="c-year">1966</td><td class="c-genre">Folk</td><td class="c-length"></td>)"
          R"(<td class="c-bitrate">128 kbit/s</td><td class="c-size" title="1,000 bytes">1.0 kB</td>)" +
          std::string(kTime) + "</tr>");
}

// A file whose stream could not be read shows a bitrate only when its first four bytes are a
// frame header: the classic reading takes a nibble of any bytes for one.
TEST(ModernPageTest, ABitrateWithoutAStreamComesOnlyFromAFrameHeader) {
  struct HeadCase {
    const char* name;
    std::array<std::uint8_t, 4> head;
    std::string shown;
  };
  // A frame header starts with eleven set bits, which the four texts do not have. 0x9C has the
  // reserved frequency code, and a 0 in the high four bits of the third byte is the free format;
  // neither gives a bitrate. In 0x30 those bits are 3, which is 48 kbit/s for MPEG-1 Layer III. In
  // 0x90 they are 9, which is 80 for MPEG-2, as the F3 before it says.
  const HeadCase cases[] = {
      {"text.mp3", {'N', 'o', 't', ' '}, ""},
      {"wave.mp3", {'R', 'I', 'F', 'F'}, ""},
      {"tag.mp3", {'T', 'A', 'G', 'T'}, ""},
      {"id3.mp3", {'I', 'D', '3', 0x04}, ""},
      {"reserved-rate.mp3", {0xFF, 0xFB, 0x9C, 0x00}, ""},
      {"free-format.mp3", {0xFF, 0xFB, 0x00, 0x00}, ""},
      {"header-48.mp3", {0xFF, 0xFB, 0x30, 0x00}, "48 kbit/s"},
      {"mpeg2-header.mp3", {0xFF, 0xF3, 0x90, 0x00}, "80 kbit/s"},
  };
  for (const HeadCase& c : cases) {
    FileFacts file = plainFile(1000);
    file.head = c.head;
    file.headCount = 4;
    FactsFileSystem files({{c.name, file}});
    const Written written = writeModern(files, modernOptions());
    ASSERT_EQ(written.fileRows.size(), 1u);
    // The neighbouring cells are part of the search, so an empty expectation really means an empty
    // cell and not just a text found somewhere in the row.
    EXPECT_NE(written.fileRows[0].find(R"(<td class="c-length"></td><td class="c-bitrate">)" + c.shown +
                                       R"(</td><td class="c-size" title="1,000 bytes">)"),
              std::string::npos)
        << c.name << ": " << written.fileRows[0];
  }
}

TEST(ModernPageTest, NamesAreTextAndTheirAddressesTheirExactBytes) {
  FactsFileSystem files({
      {"a\"<b>&'.mp3", plainFile(5)},
      {"bad\xFF\x01line\nfeed.mp3", plainFile(5)},
      {"evil\u202egpj.exe", plainFile(5)},
  });
  const Written written = writeModern(files, modernOptions());
  ASSERT_EQ(written.fileRows.size(), 3u);
  // The address has to lead back to the exact bytes of the name, so it percent-encodes them, while
  // the text is escaped only as far as markup needs it.
  EXPECT_NE(written.fileRows[0].find(R"(<a href="a%22%3Cb%3E%26%27.mp3">a&quot;&lt;b&gt;&amp;'.mp3</a>)"),
            std::string::npos)
      << written.fileRows[0];
  // The page is UTF-8: the ill-formed byte, the control characters and the reordering one show as U+FFFD.
  EXPECT_NE(written.fileRows[1].find("<a href=\"bad%FF%01line%0Afeed.mp3\">bad\uFFFD\uFFFDline\uFFFDfeed.mp3</a>"),
            std::string::npos)
      << written.fileRows[1];
  // E2 80 AE are the UTF-8 bytes of U+202E. The reader sees a replacement character, but the link
  // still reaches the file.
  EXPECT_NE(written.fileRows[2].find("<a href=\"evil%E2%80%AEgpj.exe\">evil\uFFFDgpj.exe</a>"), std::string::npos);
}

TEST(ModernPageTest, APrefixStartsEveryAddressAndWithoutOneTheyAreRelative) {
  FactsFileSystem files({{"a b.mp3", plainFile(5)}, {"cover.JPG", plainFile(5)}});
  PageOptions options = modernOptions();
  const Written relative = writeModern(files, options);
  EXPECT_NE(relative.page.find(R"(<a href="a%20b.mp3">)"), std::string::npos);
  // The cover is found although its extension is in capitals, and its address keeps the spelling
  // of the file.
  EXPECT_NE(relative.page.find(R"(<img class="cover" src="cover.JPG" alt="Cover">)"), std::string::npos);

  // The prefix is given unencoded, and its space becomes %20 like the one in the name. It applies
  // to the cover as well as to the rows.
  options.advanced.linkPrefix = "/my music/";
  const Written prefixed = writeModern(files, options);
  EXPECT_NE(prefixed.page.find(R"(<a href="/my%20music/a%20b.mp3">)"), std::string::npos);
  EXPECT_NE(prefixed.page.find(R"(<img class="cover" src="/my%20music/cover.JPG" alt="Cover">)"), std::string::npos);
}

TEST(ModernPageTest, CoverIsLookedForByNameInAnyCase) {
  // The order of preference decides, not the order given: Cover.Png wins over FOLDER.jpg, and that
  // one over front.png, which comes first in its list. In the last case neither a longer stem nor
  // another extension will do.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"front.png", "FOLDER.jpg", "Cover.Png"}, "Cover.Png"},
      {{"front.png", "FOLDER.jpg"}, "FOLDER.jpg"},
      {{"front.jpeg", "covers.jpg", "cover.gif"}, ""},
  };
  for (const auto& [names, cover] : cases) {
    std::vector<std::pair<std::string, FileFacts>> entries;
    for (const std::string& name : names) entries.emplace_back(name, plainFile(5));
    FactsFileSystem files(entries);
    const Written written = writeModern(files, modernOptions());
    const std::size_t img = written.page.find("<img class=\"cover\" src=\"");
    if (cover.empty()) {
      EXPECT_EQ(img, std::string::npos) << names.front();
    } else {
      ASSERT_NE(img, std::string::npos) << cover;
      // The searched text is 24 characters long, so this is where the address begins. Comparing
      // the closing quote too keeps a longer name from passing.
      EXPECT_EQ(written.page.compare(img + 24, cover.size() + 1, cover + "\""), 0) << cover;
    }
  }
}

// The text between open and close, from `from` on.
std::string between(const std::string& page, std::string_view open, std::string_view close, std::size_t from = 0) {
  // Gives an empty string when open is missing, and the rest of the page when close is.
  const std::size_t start = page.find(open, from);
  if (start == std::string::npos) return {};
  const std::size_t end = page.find(close, start + open.size());
  return page.substr(start + open.size(), end - start - open.size());
}

TEST(ModernPageTest, ThePolicyNamesTheInlineScriptAndStyleByTheirHashes) {
  FactsFileSystem files({{"a.mp3", plainFile(5)}});
  const Written written = writeModern(files, modernOptions());
  // The policy quotes its own keywords with single quotes, so the first double quote is the end of
  // the attribute.
  const std::string policy = between(written.page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  // The tag without attributes is the script that runs; the data block has a type and an id and
  // does not match.
  const std::string script = between(written.page, "<script>", "</script>");
  const std::string style = between(written.page, "<style>", "</style>");
  // Guards against an extraction that found nothing, or nearly nothing, and would make the hashes
  // below meaningless.
  ASSERT_GT(script.size(), 1000u);
  ASSERT_GT(style.size(), 1000u);
  // A browser hashes the exact bytes between the tags, line ends included. If the page changed
  // even one of them after the hash was taken, the script or style would be refused.
  EXPECT_EQ(policy, "default-src 'none'; script-src 'sha256-" + base64(sha256(script)) + "'; style-src 'sha256-" +
                        base64(sha256(style)) +
                        "'; img-src 'self' data:; media-src 'self'; base-uri 'none'; form-action 'none'");
  EXPECT_EQ(policy.find("unsafe"), std::string::npos);
  // No inline handler, and the only script that runs is the one the policy names: the other is
  // the library's data, which no browser executes.
  std::string markup = written.page;
  // The script and the style are taken out first, since their own code could look like a handler
  // attribute to the pattern below.
  markup.erase(markup.find(script), script.size());
  markup.erase(markup.find(style), style.size());
  // Looks for an attribute that begins with "on" inside a tag. The policy names no such code, so a
  // browser would not run it.
  EXPECT_FALSE(std::regex_search(markup, std::regex(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase)));
  // The second script element has to be the data block, whose opening tag is 45 characters long;
  // the search after it shows that there is no third.
  const std::size_t data = written.page.find("<script", written.page.find("<script") + 1);
  EXPECT_EQ(written.page.substr(data, 45), R"(<script type="application/json" id="library">)");
  EXPECT_EQ(written.page.find("<script", data + 1), std::string::npos);
}

TEST(ModernPageTest, WithoutJavascriptTheTableIsCompleteAndNoScriptIsAllowed) {
  FactsFileSystem files({{"a.mp3", streamFile(5, stream("Ar", "Ti", "Al", "1999", "Pop"))}});
  PageOptions options = modernOptions();
  // Without a script nothing could answer a play button, so the buttons, the player and the
  // library data are gone too. The script source also leaves the policy.
  options.javascript = false;
  const Written written = writeModern(files, options);
  EXPECT_EQ(written.page.find("<script"), std::string::npos);
  EXPECT_EQ(written.page.find("script-src"), std::string::npos);
  EXPECT_EQ(written.page.find("<button"), std::string::npos);
  EXPECT_EQ(written.page.find("<audio"), std::string::npos);
  ASSERT_EQ(written.fileRows.size(), 1u);
  // The play cell stays, though empty, so the columns still line up with the header.
  EXPECT_EQ(written.fileRows[0],
            R"(<tr><td class="c-play"></td><td class="c-n">1</td>)"
            R"(<th scope="row" class="c-name"><a href="a.mp3">a.mp3</a></th><td class="c-artist">Ar</td>)"
            R"(<td class="c-title">Ti</td><td class="c-album">Al</td><td class="c-year">1999</td>)"
            R"(<td class="c-genre">Pop</td><td class="c-length">4:05</td><td class="c-bitrate">192 kbit/s</td>)"
            R"(<td class="c-size" title="5 bytes">5 bytes</td>)" +
                std::string(kTime) + "</tr>");
}

// The keys of a row's cells in order, from their classes.
std::vector<std::string> cellKeys(const std::string& row) {
  std::vector<std::string> keys;
  // The raw string needs the delimiter re because the pattern contains a closing parenthesis
  // followed by a quote, which would end a plain one. The pattern covers td and th, with or
  // without a scope; being static, it is compiled once.
  static const std::regex cell(R"re(<t[hd] (?:scope="(?:col|row)" )?class="c-([a-z]+)")re");
  for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it) {
    keys.push_back((*it)[1]);
  }
  return keys;
}

// The style and the script find a column's cells by its key alone: every row carries every key,
// in the header's order.
TEST(ModernPageTest, EveryRowCarriesTheHeadersKeysInItsOrder) {
  // One row with all its texts and one with hardly any: empty cells have to be there with their
  // keys as well.
  FactsFileSystem files({{"a.mp3", streamFile(5, stream("Ar", "Ti", "Al", "1999", "Pop"))}, {"b.txt", plainFile(1)}});
  const Written written = writeModern(files, modernOptions());
  const std::vector<std::string> header = cellKeys(between(written.page, "<thead>", "</thead>"));
  // The fixed count keeps the comparisons below from passing on a header in which the pattern
  // found nothing.
  ASSERT_EQ(header.size(), 12u);
  EXPECT_EQ(header.front(), "play");
  EXPECT_EQ(header[2], "name");
  // The files here give no directory row, so one is made directly by the builder to check that it
  // has the same cells. Its text ends in a slash, and its address is used as given.
  ModernRowBuilder rows("", true);
  const std::string directory = rows.directoryRow("sub", "sub/index.html");
  EXPECT_NE(directory.find(R"(<th scope="row" class="c-name"><a href="sub/index.html">sub/</a></th>)"),
            std::string::npos)
      << directory;
  EXPECT_EQ(cellKeys(directory), header);
  for (const std::string& row : written.fileRows) EXPECT_EQ(cellKeys(row), header) << row;
}

TEST(ModernPageTest, DefaultTextsGiveWayToTheDirectorysNameAndOwnTextsStay) {
  FactsFileSystem files({{"a.mp3", plainFile(5)}});
  // The directory's last component becomes both the title and the heading. The slash at the end
  // does not count, the ill-formed byte shows as U+FFFD and the angle brackets are escaped.
  const Written named = writeModern(files, modernOptions(), PageTexts{}, "/srv/Caf\xE9 <Music>/");
  EXPECT_NE(named.page.find("<title>Caf\uFFFD &lt;Music&gt;</title>"), std::string::npos);
  EXPECT_NE(named.page.find("<h1>Caf\uFFFD &lt;Music&gt;</h1>"), std::string::npos);
  // The default footer gives way to the program's version and the time of the run, here the start
  // of the Unix epoch.
  EXPECT_NE(named.page.find("<footer>\r\n<p>mp3tohtml " + std::string(programVersion()) +
                            "</p>\r\n<p>Created 1970-01-01 00:00 UTC</p>\r\n</footer>"),
            std::string::npos);
  EXPECT_EQ(named.page.find("<a href=\"https://www.example.org/\">"), std::string::npos);

  // Texts set by the user are markup and go into the page unescaped, unlike the directory's name
  // above. They are the title, the heading and the footer, in this order.
  const PageTexts own{"My <i>songs</i>", "Listen", "Made by <b>me</b>"};
  const Written given = writeModern(files, modernOptions(), own);
  EXPECT_NE(given.page.find("<title>My <i>songs</i></title>"), std::string::npos);
  EXPECT_NE(given.page.find("<h1>Listen</h1>"), std::string::npos);
  EXPECT_NE(given.page.find("<p>Made by <b>me</b></p>"), std::string::npos);
}

TEST(ModernPageTest, ClassicLookOptionsLeaveTheModernPageAsItIs) {
  FactsFileSystem files({{"a.mp3", streamFile(5, stream("Ar", "Ti", "Al", "1999", "Pop"))}, {"b.htm", plainFile(3)}});
  // The page with default options is the reference. Both pages are compared whole, so an effect
  // outside the rows, such as in the style or the script, would be noticed too.
  const std::string plain = writeModern(files, modernOptions()).page;
  PageOptions look = modernOptions();
  look.fadeIn = true;
  look.id3Popup = true;
  look.bitrate = true;
  look.commas = false;
  look.hoverColour = HoverColour::red;
  look.linkColour = LinkColour::blue;
  look.tableKeyColour = TableKeyColour::blue;
  look.marquee = true;
  look.markLinks = true;
  // The listing holds b.htm, so marking would have an entry to act on.
  look.markedExtensions.entries = {{"htm", true}};
  look.advanced.accurateInfo = true;
  look.advanced.standardLinks = true;
  look.advanced.utf8 = true;
  EXPECT_EQ(writeModern(files, look).page, plain);
}

TEST(ModernPageTest, ThePageNeverListsItselfAndPartialsStayOut) {
  // Only song.mp3 is left as a row: index.html is the page's own file, and the underscore marks a
  // partial download.
  FactsFileSystem files({{"index.html", plainFile(5)}, {"_part.mp3", plainFile(5)}, {"song.mp3", plainFile(5)}});
  const Written modern = writeModern(files, modernOptions());
  ASSERT_EQ(modern.fileRows.size(), 1u);
  EXPECT_NE(modern.fileRows[0].find(">song.mp3<"), std::string::npos);

  PageOptions withPartials = modernOptions();
  withPartials.skipPartial = false;
  // Allowing partial downloads brings back _part.mp3, but index.html still stays out.
  EXPECT_EQ(writeModern(files, withPartials).fileRows.size(), 2u);
}

// Up to 5,000 rows the table's markup is the page; above, the rows are data too, which the script
// draws, the markup behind a writer the policy names by its hash. The page's own file and partial
// downloads are no rows, so they do not count.
TEST(ModernPageTest, AboveFiveThousandRowsTheRowsAreDataTooBehindAWriterThePolicyNames) {
  // The limit itself and one above it: 5000 rows still make a plain page, 5001 bring in the data.
  for (const std::size_t rows : {std::size_t{5000}, std::size_t{5001}}) {
    SCOPED_TRACE(rows);
    // These two entries are no rows. If they were counted, the first round would already be above
    // the limit.
    std::vector<std::pair<std::string, FileFacts>> entries{{"index.html", plainFile(5)}, {"_part.mp3", plainFile(5)}};
    // A name with a closing script tag, quotes and a backslash, to show that it can neither end
    // the data block nor break its strings.
    entries.emplace_back("<b>\"x\" \\ </script>.mp3", streamFile(7, stream("A & B", "T<", "", "1999", "")));
    // Starts at 1 because the MP3 file is already one of the rows: 4999 or 5000 text files bring
    // the total to 5000 or 5001.
    for (std::size_t i = 1; i < rows; ++i) entries.emplace_back("t" + std::to_string(i) + ".txt", plainFile(1));
    FactsFileSystem files(std::move(entries));
    const Written written = writeModern(files, modernOptions());
    // The markup of the rows is complete in both rounds, so the table can still be shown where the
    // script does not draw it.
    EXPECT_EQ(written.fileRows.size(), rows);
    const std::size_t block = written.page.find(R"(<script type="application/json" id="rows-data">)");
    if (rows == 5000) {
      EXPECT_EQ(block, std::string::npos);
      EXPECT_EQ(written.page.find("noscript"), std::string::npos);
      continue;
    }
    ASSERT_NE(block, std::string::npos);
    // The writer has to stand between the header and the body of the table; the search text
    // includes both neighbours to fix its place.
    const std::string writer = between(written.page, "</thead>\r\n<script>", "</script>\r\n<tbody id=\"rows\">");
    ASSERT_NE(writer.find("document.write"), std::string::npos);
    const std::string policy = between(written.page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
    // The semicolon after the hash shows that it is the last entry of its directive.
    EXPECT_NE(policy.find(" 'sha256-" + base64(sha256(writer)) + "';"), std::string::npos) << policy;
    EXPECT_NE(written.page.find("</tbody>\r\n</table>\r\n</noscript>\r\n<script type=\"application/json\""),
              std::string::npos);
    // Cut at the first closing script tag, as a browser would. An unescaped one in the name would
    // end the data here, and the checks below would fail.
    const std::string data = written.page.substr(block, written.page.find("</script>", block) - block);
    EXPECT_NE(data.find(std::string(R"({"keys":)") + std::string(kModernDataKeys) + R"(,"rows":[)" + "\r\n"),
              std::string::npos);
    // The values stand by position: address, name, artist, title, album, year, genre, seconds,
    // bitrate, size, size as text, time, and 1 for a file that can be played. The time is cut to
    // the whole minute: 1798000000 becomes 1797999960, which is 60 * 29966666.
    EXPECT_NE(data.find(R"(["%3Cb%3E%22x%22%20%5C%20%3C%2Fscript%3E.mp3","\u003cb>\"x\" \\ \u003c/script>.mp3",)"
                        R"("A & B","T\u003c","","1999","",245,192,7,"7 bytes",1797999960,1],)"),
              std::string::npos)
        << data.substr(0, 600);
    // Without a stream the seconds and the bitrate are null, not 0, and the last value is 0
    // because a text file has no player.
    EXPECT_NE(data.find(R"(["t5000.txt","t5000.txt","","","","","",null,null,1,"1 byte",1797999960,0])"),
              std::string::npos);
  }
}

TEST(BreadcrumbTest, EveryPageAboveIsLinkedAndThisOneNamed) {
  const std::vector<std::string> none;
  // With an empty trail the page is the topmost one, so Home is the current page and no link.
  EXPECT_EQ(breadcrumbLine(none, "", "index.html"),
            R"(<nav aria-label="Breadcrumb"><ol class="crumbs"><li aria-current="page">Home</li></ol></nav>)");
  const std::vector<std::string> trail = {"Rock & Roll", "80s"};
  // Two levels down, Home is two steps up and the parent one; the last name is the current page
  // and has no link.
  EXPECT_EQ(breadcrumbLine(trail, "", "index.html"),
            R"(<nav aria-label="Breadcrumb"><ol class="crumbs"><li><a href="../../index.html">Home</a></li>)"
            R"(<li><a href="../index.html">Rock &amp; Roll</a></li><li aria-current="page">80s</li></ol></nav>)");
  // With a prefix the addresses are built from the top instead of by steps upwards. Each directory
  // and the page's own name are percent-encoded, while the visible text is escaped as markup.
  EXPECT_EQ(breadcrumbLine(trail, "/music/", "my page.html"),
            R"(<nav aria-label="Breadcrumb"><ol class="crumbs"><li><a href="/music/my%20page.html">Home</a></li>)"
            R"(<li><a href="/music/Rock%20%26%20Roll/my%20page.html">Rock &amp; Roll</a></li>)"
            R"(<li aria-current="page">80s</li></ol></nav>)");
}

}  // namespace
}  // namespace mp3tohtml
