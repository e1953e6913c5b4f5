// Names and tags that hold bidirectional formatting characters, which would reorder what is shown
// around them ("evil" U+202E "gpj.exe" reads as "evilexe.jpg"): every route by which a name or a
// tag reaches the page or the playlist shows them as U+FFFD, while the addresses keep the bytes.
#include <gtest/gtest.h>

#include <string>

#include "generator/layout/file_row.h"
#include "generator/page_writer.h"
#include "generator/playlist_writer.h"
#include "metadata/audio_facts.h"
#include "metadata/unicode_tag.h"
#include "options/page_options.h"
#include "support/generator_fakes.h"

namespace mp3tohtml {
namespace {

std::string pageLine(PageEncoding encoding, std::string_view line) {
  testing::MemoryPageFile file;
  PageWriter page(file, encoding);
  page.line(line);
  page.flush();
  return file.pending;
}

// The row's link line without the bits no name reaches: no marker, no pop-up.
std::string linkLine(std::string_view name, bool standardLinks, const Id3v1Tag* tag = nullptr) {
  PageOptions options;
  options.markLinks = false;
  options.id3Popup = tag != nullptr;
  FileRowBuilder builder;
  builder.setLinkAddress("/", standardLinks);
  return builder.build(name, 1, RowFacts{5, tag, std::nullopt, false}, options).linkLine;
}

struct NameCase {
  const char* label;
  std::string name;
  std::string classicHref;   // as the classic page holds it: the browser decodes the reference back
  std::string standardHref;  // percent-encoded bytes of the name
  std::string classicText;
  std::string utf8Text;
  std::string entry;  // the playlist's, raw but for the formatting characters and stray bytes
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

const NameCase kNames[] = {
    {"Override", "evil\u202Egpj.exe", "evil&#8238;gpj.exe", "evil%E2%80%AEgpj.exe", "evil&#65533;gpj.exe",
     "evil\uFFFDgpj.exe", "evil%E2%80%AEgpj.exe"},
    {"Embeddings", "\u202A\u202B\u202C\u202D.mp3", "&#8234;&#8235;&#8236;&#8237;.mp3",
     "%E2%80%AA%E2%80%AB%E2%80%AC%E2%80%AD.mp3", "&#65533;&#65533;&#65533;&#65533;.mp3", "\uFFFD\uFFFD\uFFFD\uFFFD.mp3",
     "%E2%80%AA%E2%80%AB%E2%80%AC%E2%80%AD.mp3"},
    {"IsolatesAndMarks", "\u2066\u2067\u2068\u2069\u200E\u200F\u061C.mp3",
     "&#8294;&#8295;&#8296;&#8297;&#8206;&#8207;&#1564;.mp3",
     "%E2%81%A6%E2%81%A7%E2%81%A8%E2%81%A9%E2%80%8E%E2%80%8F%D8%9C.mp3",
     "&#65533;&#65533;&#65533;&#65533;&#65533;&#65533;&#65533;.mp3", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.mp3",
     "%E2%81%A6%E2%81%A7%E2%81%A8%E2%81%A9%E2%80%8E%E2%80%8F%D8%9C.mp3"},
    {"JoinersKept", "\u0915\u094D\u200D\u0937\u200C.mp3", "&#2325;&#2381;&#8205;&#2359;&#8204;.mp3",
     "%E0%A4%95%E0%A5%8D%E2%80%8D%E0%A4%B7%E2%80%8C.mp3", "&#2325;&#2381;&#8205;&#2359;&#8204;.mp3",
     "\u0915\u094D\u200D\u0937\u200C.mp3", "\u0915\u094D\u200D\u0937\u200C.mp3"},
    // A name that is no UTF-8: the classic page hands its stray bytes to the browser's code page,
    // which holds no formatting character; the UTF-8 page shows each as U+FFFD.
    {"InANameThatIsNoUtf8", "caf\xE9\u202E.mp3", "caf%E9&#8238;.mp3", "caf%E9%E2%80%AE.mp3", "caf\xE9&#65533;.mp3",
     "caf\uFFFD\uFFFD.mp3", "caf%E9%E2%80%AE.mp3"},
};

class ReorderingNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReorderingNameTest, LinkTextOnTheClassicPage) {
  const NameCase& c = GetParam();
  EXPECT_EQ(pageLine(PageEncoding::windows1252, linkLine(c.name, false)),
            "<a class=\"three\" HREF=\"/" + c.classicHref + "\">" + c.classicText +
                "</A> </TD><TD ALIGN=RIGHT>5</TD></TR>\r\n");
}

TEST_P(ReorderingNameTest, LinkTextOnTheUtf8PageWithStandardLinks) {
  const NameCase& c = GetParam();
  EXPECT_EQ(pageLine(PageEncoding::utf8, linkLine(c.name, true)), "<a class=\"three\" HREF=\"/" + c.standardHref +
                                                                      "\">" + c.utf8Text +
                                                                      "</A> </TD><TD ALIGN=RIGHT>5</TD></TR>\r\n");
}

TEST_P(ReorderingNameTest, PlaylistTitle) {
  const NameCase& c = GetParam();
  testing::MemoryPageFile file;
  PlaylistWriter playlist(file);
  std::string scratch;
  playlist.entry(7, playlistTitle(nullptr, c.name, scratch), c.name);
  playlist.flush();
  EXPECT_EQ(file.pending, "#EXTM3U\n#EXTINF:7," + c.utf8Text + "\n" + c.entry + "\n");
}

INSTANTIATE_TEST_SUITE_P(Names, ReorderingNameTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

struct TagCase {
  const char* label;
  std::string title;  // of the stream's tag
  std::string classic;
  std::string utf8;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.label; }

const TagCase kTags[] = {
    {"Override", "evil\u202Egpj", "evil&#65533;gpj", "evil\uFFFDgpj"},
    {"IsolatesAndMarks", "\u2067abc\u2069\u200F\u061C", "&#65533;abc&#65533;&#65533;&#65533;",
     "\uFFFDabc\uFFFD\uFFFD\uFFFD"},
    {"JoinerKept", "\u0645\u200C\u06CC", "&#1605;&#8204;&#1740;", "\u0645\u200C\u06CC"},
};

AudioFacts streamTag(const std::string& title) {
  AudioFacts audio;
  audio.hasTextTag = true;
  audio.title = title;
  audio.artist = "Artist";
  return audio;
}

// The pop-up's title as the page holds it, without the blanks that pad it.
std::string popupTitle(const std::string& line) {
  const std::string open = "<font size=2>Title: ";
  const std::size_t start = line.find(open);
  if (start == std::string::npos) return "<no title in " + line + ">";
  const std::string field = line.substr(start + open.size(), line.find("</TD>", start) - start - open.size());
  return field.substr(0, field.find_last_not_of(' ') + 1);
}

class ReorderingTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ReorderingTagTest, PopupOnBothPages) {
  const AudioFacts audio = streamTag(GetParam().title);
  const Id3v1Tag tag = unicodeTag({}, &audio);
  EXPECT_EQ(popupTitle(pageLine(PageEncoding::windows1252, linkLine("s.mp3", false, &tag))), GetParam().classic);
  EXPECT_EQ(popupTitle(pageLine(PageEncoding::utf8, linkLine("s.mp3", true, &tag))), GetParam().utf8);
}

TEST_P(ReorderingTagTest, PlaylistTitle) {
  const AudioFacts audio = streamTag(GetParam().title);
  testing::MemoryPageFile file;
  PlaylistWriter playlist(file);
  std::string scratch;
  playlist.entry(7, playlistTitle(&audio, "s.mp3", scratch), "s.mp3");
  playlist.flush();
  EXPECT_EQ(file.pending, "#EXTM3U\n#EXTINF:7,Artist - " + GetParam().utf8 + "\ns.mp3\n");
}

INSTANTIATE_TEST_SUITE_P(Tags, ReorderingTagTest, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<TagCase>& info) { return info.param.label; });

}  // namespace
}  // namespace mp3tohtml
