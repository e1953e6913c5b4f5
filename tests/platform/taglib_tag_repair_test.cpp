// Tags that other readers (mutagen, ffprobe, mediainfo) read and TagLib alone does not: each
// fixture is the few bytes that show the fault, before a second of 128 kbit/s silence.
#include "platform/taglib/taglib_audio_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/deflated.h"
#include "support/id3v2_fixtures.h"
#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::bigEndian;
using testing::deflated;
using testing::id3Frame;
using testing::id3Tag;
using testing::latin1Text;
using testing::syncsafe;
using testing::TempDir;
using testing::utf8Text;

using namespace std::string_literals;

// An ID3v2.4 footer: the header's bytes under "3DI".
std::string withFooter(const std::string& frames) {
  // id3Tag is called for its ten header bytes alone: the tag size in them counts the frames and
  // not the footer, and 0x10 is the flag that announces the footer. No padding goes between frames
  // and footer, as ID3v2.4 forbids it there, so the last frame ends right where "3DI" begins.
  const std::string header = id3Tag(4, '\x10', frames).substr(0, 10);
  // From offset 3 the header holds two version bytes, the flags and four size bytes; with "3DI"
  // before them the footer is ten bytes too.
  return header + frames + "3DI" + header.substr(3);
}

// The size counts the value's bytes alone, NULs inside it included, and not the key:
// "artist1\0artist2" gives 15, written 0F 00 00 00. That is how a list of values stays one item.
std::string apeItem(const std::string& key, const std::string& value) {
  std::string item;
  for (int i = 0; i < 4; ++i) item += static_cast<char>((value.size() >> (8 * i)) & 0xFF);
  return item + std::string(4, '\0') + key + '\0' + value;
}

// An APEv2 tag of one item, with its footer.
std::string apeTag(const std::string& item) {
  // Lowest byte first, unlike the ID3v2 sizes above: 62 becomes 3E 00 00 00.
  const auto le32 = [](std::uint32_t n) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out;
  };
  // The size in the footer covers the item and the 32 bytes of the footer itself. For the key
  // "Artist" with a value of 15 bytes the item is 4 + 4 + 6 + 1 + 15 = 30 bytes, so the size is
  // 62. A reader steps back by it from the file's end to find the item.
  return item + "APETAGEX" + le32(2000) + le32(static_cast<std::uint32_t>(item.size() + 32)) + le32(1) + le32(0) +
         std::string(8, '\0');
}

// The fields have no lengths, so their places must be exact: 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128
// bytes, which must be the last of the file. The bytes are written as given, since the tag has no
// place to name an encoding.
std::string id3v1(const std::string& title, const std::string& artist) {
  const auto field = [](std::string text) {
    // Pads a short text with NULs and cuts a long one, so that the fields after it keep their
    // offsets.
    text.resize(30, '\0');
    return text;
  };
  // Four blanks leave the year empty, and 0xFF is a genre number that names no genre.
  return "TAG" + field(title) + field(artist) + field("") + "    " + field("") + '\xFF';
}

// One of head and tail is usually empty: ID3v2 tags go before the stream, APE and ID3v1 tags after
// it.
struct RepairCase {
  const char* name;
  std::string head;  // before the stream
  std::string tail;  // after it
  // One of the names fieldOf compares with.
  const char* field;
  // The exact UTF-8 text expected, several values joined by " / "; empty where the field must stay
  // unread.
  std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RepairCase; without it a failure would print the raw bytes of the case.
void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.name; }

// Names other than the first four give the genre, so a case about a further field needs its own
// branch here first.
std::string fieldOf(const AudioFacts& facts, std::string_view field) {
  if (field == "title") return facts.title;
  if (field == "artist") return facts.artist;
  if (field == "album") return facts.album;
  if (field == "year") return facts.year;
  return facts.genre;
}

class TaglibTagRepairTest : public ::testing::TestWithParam<RepairCase> {};

// Each case checks two things: that the stream is still found with the tag around it, and that the
// one named field comes out as expected.
TEST_P(TaglibTagRepairTest, ReadsWhatOtherReadersRead) {
  const RepairCase& c = GetParam();
  TempDir dir;
  const std::string audio = testing::readFile(testing::encodeSilence(dir, "plain.mp3", {"-b", "128"}));
  const std::string path = dir.write("tagged.mp3", c.head + audio + c.tail);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::optional<AudioFacts> facts = TaglibAudioReader().read(fd);
  ::close(fd);
  // Fatal, because the lines below dereference the facts.
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->bitrateKbps, 128);
  EXPECT_EQ(fieldOf(*facts, c.field), c.shown) << c.field;
}

// Sound frames to set beside a faulty one: the artist behind it shows that reading went on past
// the fault.
const std::string kTitle3 = id3Frame(3, "TIT2", latin1Text("Title"));
const std::string kArtist3 = id3Frame(3, "TPE1", latin1Text("Artist"));
// The same text in a frame of ID3v2.4, for the tag with a footer.
const std::string kArtist4 = id3Frame(4, "TPE1", latin1Text("Artist"));

// The text goes in raw, so that a case spells the codes itself: "(13)(17)" must come out as "Pop /
// Rock", while "(17)Rock" must name the genre once.
std::string genre3(const std::string& text) { return id3Tag(3, 0, id3Frame(3, "TCON", latin1Text(text))); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tags, TaglibTagRepairTest,
    ::testing::Values(
        // iTunes 8.1 wrote sort frames with a blank in their names; the frames after them stay.
        RepairCase{"SpacePaddedFrameId", id3Tag(3, 0, kTitle3 + id3Frame(3, "TST ", latin1Text("Sort")) + kArtist3), "",
                   "artist", "Artist"},
        RepairCase{"ZeroSizeFirstFrame", id3Tag(3, 0, "TXXX"s + bigEndian(0, 4) + "\0\0"s + kArtist3), "",
                   "artist", "Artist"},
        RepairCase{"LastFrameBeforeAFooter", withFooter(id3Frame(4, "TIT2", latin1Text("Title")) + kArtist4), "",
                   "artist", "Artist"},
        // A group byte before the text, in each version's flag.
        RepairCase{"GroupedFrame24", id3Tag(4, 0, id3Frame(4, "TIT2", "\x01"s + latin1Text("Track Title"), '\x40')),
                   "", "title", "Track Title"},
        RepairCase{"GroupedFrame23", id3Tag(3, 0, id3Frame(3, "TIT2", "\x01"s + latin1Text("Track Title"), '\x20')),
                   "", "title", "Track Title"},
        RepairCase{"UnsynchronisedFrame24",
                   id3Tag(4, 0, id3Frame(4, "TIT2", "\0\xFF\0\xE9"s, '\x02')),
                   "", "title", "\u00ff\u00e9"},
        RepairCase{"YearInTyer24", id3Tag(4, 0, id3Frame(4, "TYER", latin1Text("1966"))), "", "year", "1966"},
        RepairCase{"YearInTdrlOnly24", id3Tag(4, 0, id3Frame(4, "TDRL", latin1Text("1966-08-26"))), "", "year", "1966"},
        RepairCase{"Remix", genre3("(RX)"), "", "genre", "Remix"},
        RepairCase{"Cover", genre3("(CR)"), "", "genre", "Cover"},
        RepairCase{"EscapedParenthesis", genre3("((Live) Set"), "", "genre", "(Live) Set"},
        RepairCase{"CodeAndRefinement", genre3("(40)Alt. Rock"), "", "genre", "Alt. Rock"},
        RepairCase{"CodesAndName", genre3("(13)(17)"), "", "genre", "Pop / Rock"},
        RepairCase{"CodeAndItsOwnName", genre3("(17)Rock"), "", "genre", "Rock"},
        RepairCase{"GenreList24", id3Tag(4, 0, id3Frame(4, "TCON", latin1Text("13\0 17\0Custom"s))), "", "genre",
                   "Pop / Rock / Custom"},
        RepairCase{"TwoArtists24", id3Tag(4, 0, id3Frame(4, "TPE1", utf8Text("Artist One\0Artist Two"s))), "",
                   "artist", "Artist One / Artist Two"},
        RepairCase{"ApeList", "", apeTag(apeItem("Artist", "artist1\0artist2"s)), "artist", "artist1 / artist2"},
        RepairCase{"Compressed23",
                   id3Tag(3, 0, id3Frame(3, "TIT2", bigEndian(9, 4) + deflated(latin1Text("Inflated")), '\x80')), "",
                   "title", "Inflated"},
        RepairCase{"Compressed24",
                   id3Tag(4, 0, id3Frame(4, "TIT2", syncsafe(9) + deflated(latin1Text("Inflated")), '\x09')), "",
                   "title", "Inflated"},
        // Past 64 KiB inflated the frame is passed over; the next one stays.
        RepairCase{"CompressedBeyondTheBound",
                   id3Tag(4, 0, id3Frame(4, "TPE1", syncsafe(70001) + deflated(latin1Text(std::string(70000, 'a'))), '\x09') +
                                    id3Frame(4, "TIT2", latin1Text("After"))),
                   "", "title", "After"},
        RepairCase{"TextOver16KiB", id3Tag(4, 0, id3Frame(4, "TIT2", latin1Text(std::string(20000, 'x')))), "", "title",
                   std::string(1024, 'x')},
        RepairCase{"LeadingByteOrderMark", id3Tag(4, 0, id3Frame(4, "TIT2", utf8Text("\xEF\xBB\xBFTitle"))), "", "title",
                   "Title"},
        // A field in two frames is one list.
        RepairCase{"TwoArtistFrames23", id3Tag(3, 0, kArtist3 + id3Frame(3, "TPE1", latin1Text("Second"))), "",
                   "artist", "Artist / Second"},
        RepairCase{"Utf16WithoutByteOrderMark", id3Tag(3, 0, id3Frame(3, "TALB", "\x01U\0s\0e\0"s)), "", "album",
                   "Use"},
        // An encoding byte that is none: the frame is not read, not shown as CJK.
        RepairCase{"NoEncoding", id3Tag(3, 0, id3Frame(3, "TCON", " (12)Other") + kTitle3), "", "genre", ""},
        // Flagged unsynchronised, yet holding FF E0: written as it is.
        RepairCase{"FalseUnsynchronisationFlag",
                   id3Tag(3, '\x80', id3Frame(3, "APIC", "\0image/jpeg\0\x03\0\xFF\xE0\xFF\x00\xFF\xD8"s) + kArtist3),
                   "", "artist", "Artist"},
        RepairCase{"Id3v1InWindows1252", "", id3v1("\x93Quoted\x94 \x96 \x80 \x9C", "x"), "title",
                   "\u201cQuoted\u201d \u2013 \u20ac \u0153"}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace mp3tohtml
