/*
 * Checks the text that one track adds to the library's JSON data, from plain values to markup,
 * bidi controls and ill-formed bytes.
 */
#include "generator/library_block.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tohtml {
namespace {

const std::string kR = "\uFFFD";

struct TrackCase {
  const char* name;
  LibraryTrack track;
  // The expected text starts with a comma and closes a bracket it did not open, so whatever
  // precedes it must already be in the string. The line end is added in the comparison.
  std::string entry;
};

// Hostile texts stay inside their strings and inside the script element, as the cells show them;
// a title that shows nothing gives way to the name.
TEST(LibraryBlockTest, ATracksEntryHoldsItsTextsAsTheCellsShowThem) {
  // A missing length is written as null, while a length of 0 stays 0. The title made of two
  // controls becomes empty and is replaced by the name, whose own control shows as U+FFFD.
  const TrackCase cases[] = {
      {"plain",
       {"riff.mp3", "riff.mp3", "Riff", "Artist", "Album", "1999", "Rock", 242},
       R"(,"riff.mp3","Riff","Artist","Album","1999","Rock",242])"},
      {"no title, no length",
       {"a%20b.mp3", "a b.mp3", "", "", "", "", "", std::nullopt},
       R"(,"a%20b.mp3","a b.mp3","","","","",null])"},
      {"a title of controls",
       {"x.mp3", "x\x01.mp3", "\x01\x02", "", "", "", "", 0},
       R"(,"x.mp3","x)" + kR + R"(.mp3","","","","",0])"},
      {"markup and quotes",
       {"s.mp3", "s.mp3", R"(</script><!--<script>)", R"(say "hi" \ )", "Tom & Jerry", "", "", 1},
       R"(,"s.mp3","\u003c/script>\u003c!--\u003cscript>","say \"hi\" \\ ","Tom & Jerry","","",1])"},
      {"line breaks and bidi",
       {"e.mp3", "evil\u202Egpj.mp3", "", "one\ntwo\u2028three", "a\u202Eb", "", "", 1},
       R"(,"e.mp3","evil)" + kR + R"(gpj.mp3","one two three","a)" + kR + R"(b","","",1])"},
      {"ill-formed bytes",
       {"caf%E9.mp3", "caf\xE9.mp3", "", "\xC0\x80", "", "", "", 1},
       R"(,"caf%E9.mp3","caf)" + kR + R"(.mp3",")" + kR + kR + R"(","","","",1])"},
  };
  for (const TrackCase& c : cases) {
    std::string entry;
    // Each case starts from an empty string, so the comparison covers exactly what one call
    // appends.
    appendLibraryTrack(entry, c.track);
    EXPECT_EQ(entry, c.entry + "\n") << c.name;
  }
}

}  // namespace
}  // namespace mp3tohtml
