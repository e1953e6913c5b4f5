// Rows with the stream's own facts (--accurate-info): the bitrate annotation and the ID3v2
// pop-up, exact bytes, and the classic rows wherever the stream was not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/auto_html.h"
#include "generator/facts/threaded_facts_source.h"
#include "generator/run/generate_index_page.h"
#include "metadata/mp3_header.h"
#include "support/generator_fakes.h"
#include "support/page_fixture.h"
#include "support/path_file_system.h"

namespace mp3tohtml {
namespace {

using testing::kHeader128;

// Facts by name, the stream's only when they are asked for; records who was asked for them.
class StreamFileSystem final : public testing::PathFileSystem {
 public:
  // The table is taken by value and moved into a const member, so one run's files cannot change
  // while it is being read.
  explicit StreamFileSystem(std::map<std::string, FileFacts> entries) : entries_(std::move(entries)) {}
  // The listing, length and byte reads answer with nothing: generate() fills the listing itself,
  // and the facts come from readFacts() alone.
  ListResult listFiles(std::string_view) override { return {}; }
  std::optional<std::uint64_t> fileLength(std::string_view) override { return std::nullopt; }
  std::optional<std::size_t> readAt(std::string_view, std::uint64_t, std::span<std::uint8_t>) override {
    return std::nullopt;
  }
  FileFacts readFacts(std::string_view, std::string_view name, FactsWanted wanted) override {
    // Works on a copy, so dropping the stream below leaves the table whole. at() throws for a name
    // outside the table instead of inventing an empty file.
    FileFacts facts = entries_.at(std::string(name));
    // Without this, a row could show stream facts that were never asked for, and the classic cases
    // would prove nothing.
    if (!wanted.audio) facts.audio.reset();
    // The threaded source may call from several threads at once. The lookup above needs no lock
    // because the table is const; only the set of names does.
    const std::lock_guard lock(mutex_);
    // Records the request, not its success: garbage.mp3 has no stream and is still entered.
    if (wanted.audio) askedForAudio_.insert(std::string(name));
    return facts;
  }
  // Hands out a copy made under the lock, which stays valid after this file system is gone.
  std::set<std::string> askedForAudio() {
    const std::lock_guard lock(mutex_);
    return askedForAudio_;
  }

 private:
  const std::map<std::string, FileFacts> entries_;
  std::mutex mutex_;
  std::set<std::string> askedForAudio_;
};

// Facts as for a file that opened and gave four head bytes. A null id3v1 leaves the tail as
// FileFacts starts it; a nullopt audio means no stream could be read, even when it was asked for.
FileFacts file(std::uint64_t length, std::array<std::uint8_t, 4> head, std::optional<AudioFacts> audio,
               const testing::TagText* id3v1 = nullptr) {
  FileFacts facts;
  facts.length = length;
  facts.opened = true;
  facts.head = head;
  facts.headCount = 4;
  if (id3v1) {
    const std::string tag = testing::id3v1Bytes(*id3v1);
    std::copy(tag.begin(), tag.end(), facts.tail.begin());
    // An ID3v1 tag is the last 128 bytes of a file, so here the tail is exactly the tag.
    facts.tailCount = 128;
  }
  facts.audio = std::move(audio);
  return facts;
}

AudioFacts stream(int kbps, int hz, std::string title = {}, std::string artist = {}, std::string album = {},
                  std::string year = {}, std::string comment = {}) {
  AudioFacts audio;
  audio.bitrateKbps = kbps;
  audio.sampleRateHz = hz;
  audio.durationSeconds = 200;
  // Must come before the moves below, which may empty the parameters. stream(128, 44100) has no
  // text and gives false, so plain.mp3 gets a bitrate but no tag pop-up.
  audio.hasTextTag = !title.empty() || !artist.empty() || !album.empty() || !year.empty() || !comment.empty();
  audio.title = std::move(title);
  audio.artist = std::move(artist);
  audio.album = std::move(album);
  audio.year = std::move(year);
  audio.comment = std::move(comment);
  return audio;
}

constexpr std::array<std::uint8_t, 4> kId3v2Start = {'I', 'D', '3', 0x04};  // decodes as 48: no real bitrate
// The four filled fields differ from those of v1.mp3's stream, so the expected row shows which tag
// each value came from.
const testing::TagText kOldTag{"Old Title", "Old Band", "Old Album", "1990", ""};

// notes.txt has a good frame header and a 320 kbit/s stream on purpose: its row shows neither, so
// the name must have ruled it out. The lengths reach the page with separators, 5000 as 5,000.
std::map<std::string, FileFacts> entries() {
  return {
      {"band.mp3", file(5000, kId3v2Start, stream(190, 44100, "Café Song", "Трио", "Late Hours", "2001", "Nice one"))},
      {"hostile.mp3",
       file(7000, kId3v2Start, stream(48, 22050, "Say \"hi\" </TD>\nnow 日本", "');alert(1);//", "a\\b"))},
      {"alert.mp3", file(8000, kId3v2Start, stream(160, 44100, "Say \"hi\" </TD> ');alert(1);//\nПривет", "Band"))},
      {"v1.mp3", file(3000, kHeader128, stream(192, 44100, "New Title", "New Band"), &kOldTag)},
      {"garbage.mp3", file(900, kId3v2Start, std::nullopt)},
      {"words.mp3", file(30, {'N', 'o', 't', ' '}, std::nullopt)},
      {"notes.txt", file(40, kHeader128, stream(320, 48000, "Not asked"))},
      {"plain.mp3", file(2000, kId3v2Start, stream(128, 44100))},
  };
}

// The rows are expected in this order, and the tests index by it: lines[1] is band.mp3. Each name
// needs an entry in entries(), or readFacts() throws.
const std::vector<std::string> kNames = {"alert.mp3", "band.mp3",  "garbage.mp3", "hostile.mp3",
                                         "notes.txt", "plain.mp3", "v1.mp3",      "words.mp3"};

struct Outcome {
  std::string page;
  std::set<std::string> askedForAudio;
};

// One whole run on fresh fakes, so two calls share no state and can be compared. The facts source
// is the one part a test may swap.
Outcome generate(PageOptions options, const FactsSourceFactory& facts = makeSerialFactsSource) {
  StreamFileSystem files(entries());
  HeaderReadings header;
  AppState state;
  state.directory = "/music";
  for (const std::string& name : kNames) state.listing.entries.add(name);
  testing::MemoryPageFile page;
  testing::MemoryPageFile playlist;
  // A fixed time keeps the clock from making the pages of two runs differ.
  testing::FixedClock clock(DateTime{2004, 5, 10, 21, 7, 3});
  testing::RecordingShell shell;
  testing::RecordingMessages messages;
  testing::RecordingProgress progress;
  const RunServices run{files, clock, facts};
  const AutoHtmlServices services{run, PageFiles{page, &playlist}, shell, messages};
  const GenerationResult result = runAutoHtml(state, options, header, services, progress);
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function must return one.
  // After a failed run the page may be empty, which is why callers check the row count before
  // indexing.
  EXPECT_TRUE(result.written) << result.error;
  return {page.committed.value_or(""), files.askedForAudio()};
}

// Cuts each row from its link to the line's end, without the CRLF and without whatever stands
// before the link. A page with no links gives an empty list.
std::vector<std::string> linkLines(const std::string& page) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; (pos = page.find("<a class=\"three\"", pos)) != std::string::npos;) {
    const std::size_t end = page.find("\r\n", pos);
    lines.push_back(page.substr(pos, end - pos));
    // The next search starts at the line end. If no CRLF followed, end is npos: substr has taken
    // the rest, and a search from npos finds nothing, so the loop ends.
    pos = end;
  }
  return lines;
}

PageOptions everyReading(bool accurateInfo) {
  PageOptions options;
  options.bitrate = true;
  options.id3Popup = true;
  options.advanced.accurateInfo = accurateInfo;
  return options;
}

// There is no blank between "Filesize:" and the bold tag here, while popup() has one. The
// comparison is byte for byte, so the two cannot share that text.
std::string noTag(const std::string& size) {
  return "onMouseOver=\"pop(3,'No additional information</TD></TR><TR><TD><HR>Filesize:<B>" + size +
         "bytes</B></FONT>');\" onMouseOut = \"kill();\">";
}

// For rows with a bitrate annotation only; the notes.txt row has none and is spelled out in its
// test.
std::string ending(const std::string& name, const std::string& annotation, const std::string& size) {
  return name + "</A> (<B>" + annotation + "</B>)</TD><TD ALIGN=RIGHT>" + size + "</TD></TR>";
}

// fields opens the font tag that this text closes, and ends with the comment's value, which may be
// empty.
std::string popup(const std::string& fields, const std::string& size) {
  return "onMouseOver=\"pop(3,'" + fields + "</TD></TR><TR><TD><HR>Filesize: <B>" + size +
         "bytes</B></FONT>');\" onMouseOut = \"kill();\">";
}

TEST(AccurateInfoPageTest, RowsShowTheStreamsBitrateAndItsTagFieldsAsTheyAre) {
  // clang-format off
  const std::vector<std::string> expected = {
      // Every kind of hostile text in one title, escaped for the script string and its attribute;
      // the line break a blank, cut to 30 code points, the blank at the cut trimmed.
      "<a class=\"three\" HREF=\"/alert.mp3\"" +
          popup("<font size=2>Title: Say &quot;hi&quot; &amp;lt;/TD&amp;gt; \\');alert(1);//</TD></TR><TR><TD>Artist: Band"
                "</TD></TR><TR><TD>Album: </TD></TR><TR><TD>Date: </TD></TR><TR><TD>Comment: ",
                "8,000") +
          ending("alert.mp3", "160bps", "8,000"),
      // No padding; the page's code page for what is beyond it.
      "<a class=\"three\" HREF=\"/band.mp3\"" +
          popup("<font size=2>Title: Caf\xE9 Song</TD></TR><TR><TD>Artist: &#1058;&#1088;&#1080;&#1086;"
                "</TD></TR><TR><TD>Album: Late Hours</TD></TR><TR><TD>Date: 2001</TD></TR><TR><TD>Comment: Nice one",
                "5,000") +
          ending("band.mp3", "190bps", "5,000"),
      "<a class=\"three\" HREF=\"/garbage.mp3\"" + noTag("900") + ending("garbage.mp3", "Non standard bitrate", "900"),
      // 48 kbit/s measured is a real bitrate.
      "<a class=\"three\" HREF=\"/hostile.mp3\"" +
          popup("<font size=2>Title: Say &quot;hi&quot; &amp;lt;/TD&amp;gt; now &#26085;&#26412;"
                "</TD></TR><TR><TD>Artist: \\');alert(1);//</TD></TR><TR><TD>Album: a\\\\b"
                "</TD></TR><TR><TD>Date: </TD></TR><TR><TD>Comment: ",
                "7,000") +
          ending("hostile.mp3", "48bps", "7,000"),
      "<a class=\"three\" HREF=\"/notes.txt\"" + noTag("40") + "notes.txt</A> </TD><TD ALIGN=RIGHT>40</TD></TR>",
      "<a class=\"three\" HREF=\"/plain.mp3\"" + noTag("2,000") + ending("plain.mp3", "128bps", "2,000"),
      // The ID3v2 field where there is one, else the ID3v1 field.
      "<a class=\"three\" HREF=\"/v1.mp3\"" +
          popup("<font size=2>Title: New Title</TD></TR><TR><TD>Artist: New Band</TD></TR><TR><TD>Album: Old Album"
                "</TD></TR><TR><TD>Date: 1990</TD></TR><TR><TD>Comment: ",
                "3,000") +
          ending("v1.mp3", "192bps", "3,000"),
      // No stream, and its first bytes no frame header: no bitrate made of them.
      "<a class=\"three\" HREF=\"/words.mp3\"" + noTag("30") + ending("words.mp3", "Non standard bitrate", "30"),
  };
  // clang-format on
  const Outcome outcome = generate(everyReading(true));
  // Compares count, order and bytes of the rows. In alert.mp3's title the text up to "//" is 29
  // code points and the line break, turned blank, is the 30th; the cut drops the Cyrillic word and
  // the trim drops that blank.
  EXPECT_EQ(linkLines(outcome.page), expected);
  // garbage.mp3 and words.mp3 are here although they have no stream: that shows only after asking.
  // notes.txt is never asked.
  EXPECT_EQ(outcome.askedForAudio, (std::set<std::string>{"alert.mp3", "band.mp3", "garbage.mp3", "hostile.mp3",
                                                          "plain.mp3", "v1.mp3", "words.mp3"}));
}

// A UTF-8 page carries the tag's letters as they are.
TEST(AccurateInfoPageTest, AUtf8PageHoldsTheTagsTextAsItIs) {
  PageOptions options = everyReading(true);
  options.advanced.utf8 = true;
  const std::vector<std::string> lines = linkLines(generate(options).page);
  ASSERT_EQ(lines.size(), kNames.size());
  // The closing </TD> is part of the search, so padding after the artist would fail it.
  EXPECT_NE(lines[1].find("<font size=2>Title: Café Song</TD></TR><TR><TD>Artist: Трио</TD>"), std::string::npos)
      << lines[1];
}

TEST(AccurateInfoPageTest, WithoutTheOptionTheStreamIsNotReadAndTheRowsAreClassic) {
  const Outcome outcome = generate(everyReading(false));
  EXPECT_EQ(outcome.askedForAudio, std::set<std::string>{});
  const std::vector<std::string> lines = linkLines(outcome.page);
  ASSERT_EQ(lines.size(), kNames.size());
  // The table holds 190 kbit/s and a full tag for this file. Neither shows, because the row is
  // made from the "ID3" head bytes and a tail without an ID3v1 tag.
  EXPECT_EQ(lines[1], "<a class=\"three\" HREF=\"/band.mp3\"" + noTag("5,000") +
                          ending("band.mp3", "Non standard bitrate", "5,000"));
}

// The first test pins the serial page for these same options, so equality here pins the threaded
// one too, row order included. The names are compared as sets, so the order in which threads ask
// does not matter.
TEST(AccurateInfoPageTest, SerialAndThreadedSourcesWriteTheSamePage) {
  const Outcome serial = generate(everyReading(true));
  const Outcome threaded = generate(everyReading(true), threadedFactsSourceFactory(ThreadedFactsConfig{4, 64}));
  EXPECT_EQ(threaded.page, serial.page);
  EXPECT_EQ(threaded.askedForAudio, serial.askedForAudio);
}

// The four middle flags are the options to set and streamRead is the expected outcome. The cases
// fill them by position, so a reordered field would change their meaning without a compile error.
struct WantedCase {
  const char* name;
  bool bitrate;
  bool popups;
  bool accurateInfo;
  bool playlist;
  bool streamRead;
};

// GoogleTest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const WantedCase& c, std::ostream* out) { *out << c.name; }

class StreamWantedTest : public ::testing::TestWithParam<WantedCase> {};

// The stream is read when a row shows something of it, or for the playlist.
TEST_P(StreamWantedTest, ReadOnlyForWhatUsesIt) {
  const WantedCase& c = GetParam();
  PageOptions options;
  options.bitrate = c.bitrate;
  options.id3Popup = c.popups;
  options.advanced.accurateInfo = c.accurateInfo;
  options.advanced.playlist = c.playlist;
  const std::set<std::string> mp3s{"alert.mp3", "band.mp3", "garbage.mp3", "hostile.mp3",
                                   "plain.mp3", "v1.mp3",   "words.mp3"};
  // Only the requests count here; the page is dropped. It is all the .mp3 names or none, as the
  // options hold for the whole run.
  EXPECT_EQ(generate(options).askedForAudio, c.streamRead ? mp3s : std::set<std::string>{});
}

// The cases spell out one rule: the stream is read for accurateInfo together with bitrate or
// pop-ups, or for the playlist alone. AccurateWithNothingToShow has accurateInfo but no reading to
// use it, so nothing is asked; Playlist asks without accurateInfo.
INSTANTIATE_TEST_SUITE_P(Options, StreamWantedTest,
                         ::testing::Values(WantedCase{"Defaults", false, false, false, false, false},
                                           WantedCase{"ClassicReadings", true, true, false, false, false},
                                           WantedCase{"AccurateWithNothingToShow", false, false, true, false, false},
                                           WantedCase{"AccurateBitrate", true, false, true, false, true},
                                           WantedCase{"AccuratePopups", false, true, true, false, true},
                                           WantedCase{"Playlist", false, false, false, true, true}),
                         [](const ::testing::TestParamInfo<WantedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml
