/*
 * Builds small files with an MP3's outline, without running an encoder: four header bytes, zeros
 * up to the wanted size and, if asked for, an ID3v1 tag at the very end. writePageFixture puts a
 * fixed set of them in a directory, together with two files that are not MP3s.
 */
#include "support/page_fixture.h"

#include <stdexcept>

#include "support/temp_dir.h"

namespace mp3tohtml::testing {

namespace {

void appendField(std::string& out, std::string_view text, std::size_t width) {
  // Widths count bytes, not characters. A longer text would shift the fields after it, so it is
  // refused.
  if (text.size() > width) throw std::invalid_argument("tag field too long");
  out.append(text);
  out.append(width - text.size(), '\0');
}

}  // namespace

std::string id3v1Bytes(const TagText& tag) {
  std::string out = "TAG";
  appendField(out, tag.title, 30);
  appendField(out, tag.artist, 30);
  appendField(out, tag.album, 30);
  appendField(out, tag.year, 4);
  appendField(out, tag.comment, 30);
  // The genre byte completes the tag's fixed 128 bytes: 3 + 30 + 30 + 30 + 4 + 30 + 1.
  out.push_back('\x0c');
  return out;
}

std::string mp3Bytes(std::array<std::uint8_t, 4> header, std::size_t size, const TagText* tag) {
  std::string out(header.begin(), header.end());
  const std::string tail = tag ? id3v1Bytes(*tag) : std::string();
  // Checked first because the unsigned subtraction below would wrap. With a tag and size 300, 300
  // - 4 - 128 leaves 168 zeros.
  if (size < out.size() + tail.size()) throw std::invalid_argument("file too small for its parts");
  out.append(size - out.size() - tail.size(), '\0');
  out.append(tail);
  return out;
}

void writePageFixture(const TempDir& dir) {
  static constexpr TagText kPartial{"Partial", "Nobody", "", "", ""};
  static constexpr TagText kCafe{"Cafe Blues", "Quiet Trio", "Late", "2001", "Slow"};
  dir.write("_partial.mp3", mp3Bytes(kHeader128, 300, &kPartial));
  dir.write("Café Blues.mp3", mp3Bytes(kHeader128, 1234, &kCafe));
  dir.write("notes.htm", std::string_view("<html>notes</html>"));
  dir.write("Odd Rate.MP3", mp3Bytes(kHeader48, 20000, nullptr));
  dir.write("readme.txt", std::string_view("Plain\n"));
}

}  // namespace mp3tohtml::testing
