// --accurate-info on the command line: lame streams behind ID3v2 tags read by TagLib, next to a
// file TagLib cannot read, against the same directory without the option.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/size_text.h"
#include "support/cli_runner.h"
#include "support/mp3_fixtures.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

// The link line of `name`, from its anchor to the end of the row.
std::string rowOf(const std::string& page, const std::string& name) {
  // The closing quote is part of the search, so song.mp3 does not match a longer name such as
  // song.mp3.wav. A missing row gives a text that fails the comparison and names the file.
  const std::size_t start = page.find("HREF=\"/" + name + "\"");
  if (start == std::string::npos) return "no row for " + name;
  return page.substr(start, page.find("\r\n", start) - start);
}

// Every test gets a new directory with its own three files, since the constructor runs once per
// test.
class CliAccurateInfoTest : public ::testing::Test {
 protected:
  CliAccurateInfoTest() {
    const std::string song = testing::encodeNoise(dir, "song.mp3", {"-b", "128"});
    // The tag goes in front of the finished stream, so the file no longer starts with a frame
    // header; with -2 no ID3v1 tag is added at the end.
    testing::writeId3Tags(song, {"-2", "-t", "Night Train", "-a", "The Rails"});
    // At 22.05 kHz the stream is MPEG-2 Layer III, whose bitrate table differs from that of
    // MPEG-1.
    testing::encodeNoise(dir, "low.mp3", {"--resample", "22.05", "-b", "48"});
    testing::writeId3Tags(dir.file("low.mp3"), {"-2", "-t", "Low"});
    // 5003 bytes that begin like a tag but hold no frame.
    dir.write("garbage.mp3", "ID3" + std::string(5000, '\0'));
    for (const char* name : {"song.mp3.wav", "low.mp3.wav"}) std::remove(dir.file(name).c_str());
  }

  // Takes the options by value because the directory is appended as the last argument. Each call
  // rewrites index.html, so the page is returned as a string.
  std::string page(std::vector<std::string> options) {
    options.push_back(dir.path());
    testing::ChildSetup setup;
    setup.environment = {testing::kFixedEpoch};
    const testing::ChildResult run = testing::runCli(options, setup);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return testing::readFile(dir.file("index.html"));
  }

  TempDir dir;
};

TEST_F(CliAccurateInfoTest, TheStreamsBitrateAndId3v2TitleInsteadOfTheFourByteReading) {
  const std::string accurate = page({"--accurate-info", "--bitrate", "--id3-popup"});
  // Measured after tagging, so the expected row follows whatever length the encoder produced.
  std::string size;
  appendSizeText(size, std::filesystem::file_size(dir.file("song.mp3")), true);
  EXPECT_EQ(
      rowOf(accurate, "song.mp3"),
      "HREF=\"/song.mp3\"onMouseOver=\"pop(3,'<font size=2>Title: Night Train"
      "</TD></TR><TR><TD>Artist: The Rails</TD></TR><TR><TD>Album: </TD></TR><TR><TD>Date: </TD></TR><TR><TD>Comment: "
      "</TD></TR><TR><TD><HR>Filesize: <B>" +
          size + "bytes</B></FONT>');\" onMouseOut = \"kill();\">song.mp3</A> (<B>128bps</B>)</TD><TD ALIGN=RIGHT>" +
          size + "</TD></TR>");
  EXPECT_NE(rowOf(accurate, "low.mp3").find("low.mp3</A> (<B>48bps</B>)"), std::string::npos);
  // What TagLib cannot read keeps the classic reading.
  EXPECT_NE(rowOf(accurate, "garbage.mp3").find("garbage.mp3</A> (<B>Non standard bitrate</B>)"), std::string::npos);

  // Without the option the leading tag hides the bitrate, and its title is not found either.
  const std::string classic = page({"--bitrate", "--id3-popup"});
  EXPECT_NE(rowOf(classic, "song.mp3").find("No additional information"), std::string::npos);
  EXPECT_NE(rowOf(classic, "song.mp3").find("song.mp3</A> (<B>Non standard bitrate</B>)"), std::string::npos);
}

}  // namespace
}  // namespace mp3tohtml
